/*
 * Pins down the exact text ObjectToXml writes for a voucher lot and what XmlToObject and the tree
 * reader TMiddleXNode accept in return. One filler builds a sample lot and a literal list of lines
 * holds its expected form, so the writing tests compare against that list, while the round trips
 * read the produced text into a fresh lot. The reading tests feed hand-written XML with foreign
 * layout, absent, repeated or nested elements and values that do not convert. The last test looks
 * at the tree itself, whose rules for gathering text and closing elements explain the values the
 * reading tests expect.
 */
#include "authorization/XmlRtti.h"
#include "authorization/NvProof.h"

#include "infra/Excepciones.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

using authorization::ObjectToXml;
using authorization::TMiddleXNode;
using authorization::TNvLotProof;
using authorization::TNvProof;
using authorization::XmlToObject;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Joining puts a line end only between lines, so the last one is added here to match the writer,
// which ends its final line too.
QString Texto(const QStringList& lineas) { return lineas.join(kCrLf) + kCrLf; }

// A lot as the workflow sends it for one voucher.
void LlenarLote(TNvLotProof& lote)
{
    lote.set_presta_serv(1);
    // Larger than 32 bits can hold, like the document number below, so a narrowing on the way out
    // or back would change the digits.
    lote.set_IdLot(123456789012LL);
    TNvProof& p = lote.AddProof();
    p.set_tipo_doc(80);
    p.set_nro_doc(20111111112LL);
    p.set_tipo_cbte(6);
    p.set_punto_vta(1);
    p.set_cbt_desde(15);
    p.set_cbt_hasta(15);
    // Amounts arrive with a decimal comma or a point. The expected lines hold 121.5 for this one,
    // so the writer must turn the comma into a point and leave the 21.5 below as it is.
    p.set_imp_total(QStringLiteral("121,5"));
    // An empty amount is written as 0, not as an empty element.
    p.set_imp_tot_conc(QString());
    p.set_imp_neto(QStringLiteral("100"));
    p.set_impto_liq(QStringLiteral("21.5"));
    p.set_impto_liq_rni(QStringLiteral("0"));
    p.set_imp_op_ex(QStringLiteral("0"));
    p.set_fecha_cbte(QStringLiteral("20240115"));
    p.set_fecha_serv_desde(QStringLiteral("18991230"));
    p.set_fecha_serv_hasta(QStringLiteral("18991230"));
    p.set_fecha_venc_pago(QStringLiteral("20240214"));
    p.set_mon_id(QStringLiteral("DOL"));
    p.set_mon_cotiz(QStringLiteral("875,5"));
    p.set_can_mis_mon_ext(QStringLiteral("N"));
    p.set_cond_iva_receptor(4);
    p.set_alicuotas_iva(QStringLiteral("5:91.67:19.25;6:8.33:2.25"));
    // The two row ids have no line in the expected list. The writing test searches the whole text
    // for 71, so no other value of this lot may contain those digits.
    p.set_Id_Gva12(71);
    p.set_ID_Gva12DE(72);
}

// Index 0 is the lot's opening tag, 1 to 6 its own properties, 7 to 34 the voucher with its tags,
// and 35 the closing tag. Tests slice by these positions, so a new property shifts the numbers
// they use. Properties are indented by one space, while the nested voucher's tags start at column
// zero.
const QStringList kLineasLote{
    "<NvLotProof TYPE=\"TNvLotProof\">",
    " <PRESTA_SERV>1</PRESTA_SERV>",
    " <RESULTADO></RESULTADO>",
    " <FECHACAE></FECHACAE>",
    " <MOTIVO></MOTIVO>",
    " <IDLOT>123456789012</IDLOT>",
    " <EVENTOS></EVENTOS>",
    "<NvProof TYPE=\"TNvProof\">",
    " <TIPO_DOC>80</TIPO_DOC>",
    " <NRO_DOC>20111111112</NRO_DOC>",
    " <TIPO_CBTE>6</TIPO_CBTE>",
    " <PUNTO_VTA>1</PUNTO_VTA>",
    " <CBT_DESDE>15</CBT_DESDE>",
    " <CBT_HASTA>15</CBT_HASTA>",
    " <IMP_TOTAL>121.5</IMP_TOTAL>",
    " <IMP_TOT_CONC>0</IMP_TOT_CONC>",
    " <IMP_NETO>100</IMP_NETO>",
    " <IMPTO_LIQ>21.5</IMPTO_LIQ>",
    " <IMPTO_LIQ_RNI>0</IMPTO_LIQ_RNI>",
    " <IMP_OP_EX>0</IMP_OP_EX>",
    " <RESULTADO></RESULTADO>",
    " <CAE></CAE>",
    " <FECHA_CBTE>20240115</FECHA_CBTE>",
    " <FECHA_VTO></FECHA_VTO>",
    " <MOTIVO></MOTIVO>",
    " <MOTIVO_NO_CREDITO></MOTIVO_NO_CREDITO>",
    " <FECHA_SERV_DESDE>18991230</FECHA_SERV_DESDE>",
    " <FECHA_SERV_HASTA>18991230</FECHA_SERV_HASTA>",
    " <FECHA_VENC_PAGO>20240214</FECHA_VENC_PAGO>",
    " <MON_ID>DOL</MON_ID>",
    " <MON_COTIZ>875.5</MON_COTIZ>",
    " <CAN_MIS_MON_EXT>N</CAN_MIS_MON_EXT>",
    " <COND_IVA_RECEPTOR>4</COND_IVA_RECEPTOR>",
    " <ALICUOTAS_IVA>5:91.67:19.25;6:8.33:2.25</ALICUOTAS_IVA>",
    "</NvProof>",
    "</NvLotProof>",
};

// The lot's events after its original five; the original 21 voucher properties, then the
// currency's three, the receiver's VAT condition and the VAT rates, which a library that does
// not know them ignores.
TEST(ObjectToXml, WritesTheOneVoucherLotAsThirtySixLinesEndedByCrLf)
{
    TNvLotProof lote;
    LlenarLote(lote);
    const QString xml = ObjectToXml(lote);

    // Checked first because the next step cuts two characters blindly. Without that cut, the split
    // would yield an empty 37th line.
    ASSERT_TRUE(xml.endsWith(kCrLf));
    const QStringList lineas = xml.chopped(2).split(kCrLf);
    // Must stop the test on a mismatch, since the loop indexes the expected list by the position
    // in the produced one.
    ASSERT_EQ(lineas.size(), 36);
    for (qsizetype i = 0; i < lineas.size(); ++i)
        EXPECT_EQ(lineas[i], kLineasLote[i]) << "line " << i + 1;
    EXPECT_FALSE(xml.contains(QStringLiteral("71"))) << "row ids never reach the XML";
    // Equal counts mean that each line feed belongs to a CR LF pair.
    EXPECT_EQ(xml.count(QLatin1Char('\n')), xml.count(kCrLf));
}

TEST(ObjectToXml, WritesAnItemAloneWithItsOwnTag)
{
    TNvLotProof lote;
    LlenarLote(lote);
    // The slice covers the 28 lines from index 7 to 34, so a voucher written alone has the same
    // tags and indentation as inside its lot.
    EXPECT_EQ(ObjectToXml(*lote.ProofAt(0)), Texto(kLineasLote.mid(7, 28)));
    // A lot with nothing assigned still writes its six properties, numbers as 0 and texts as empty
    // elements, and has no voucher lines.
    EXPECT_EQ(ObjectToXml(TNvLotProof()),
              Texto({"<NvLotProof TYPE=\"TNvLotProof\">", " <PRESTA_SERV>0</PRESTA_SERV>", " <RESULTADO></RESULTADO>",
                     " <FECHACAE></FECHACAE>", " <MOTIVO></MOTIVO>", " <IDLOT>0</IDLOT>", " <EVENTOS></EVENTOS>",
                     "</NvLotProof>"}));
}

TEST(ObjectToXml, EscapesAmpersandThenLessThanThenGreaterThanAndReadsThemBack)
{
    // The text already contains an escaped sign, which makes the order of replacement visible.
    // With the ampersand first, "<" gives "&lt;" and the literal "&lt;" gives "&amp;lt;". With the
    // ampersand last, a plain "<" would end up as "&amp;lt;" as well. Quotes stay as they are.
    const QString motivo = QStringLiteral("10016: \"A\" < B & C > D; &lt; ya escrito 'así'");
    TNvLotProof lote;
    lote.set_Motivo(motivo);
    lote.AddProof().set_motivo(motivo);
    const QString xml = ObjectToXml(lote);
    const QString escrito = QStringLiteral("10016: \"A\" &lt; B &amp; C &gt; D; &amp;lt; ya escrito 'así'");
    EXPECT_TRUE(xml.contains(QStringLiteral(" <MOTIVO>") + escrito + QStringLiteral("</MOTIVO>") + kCrLf))
        << qPrintable(xml);
    // Once for the lot and once for the voucher, so both levels escape in the same way.
    EXPECT_EQ(xml.count(escrito), 2);

    TNvLotProof leido;
    XmlToObject(xml, leido);
    // Getting the literal "&lt;" back requires decoding "&amp;" last; otherwise "&amp;lt;" would
    // collapse into "<".
    EXPECT_EQ(leido.Motivo(), motivo);
    ASSERT_EQ(leido.Count(), 1);
    EXPECT_EQ(leido.ProofAt(0)->motivo(), motivo);
}

TEST(XmlToObject, ReadsBackEveryPropertyOfAWrittenLot)
{
    TNvLotProof lote;
    LlenarLote(lote);
    lote.set_Resultado(QStringLiteral("A"));
    lote.set_FechaCae(QStringLiteral("20240115"));
    // The second voucher leaves most properties unassigned and holds a negative number, so the
    // round trip also covers defaults and the sign.
    TNvProof& segundo = lote.AddProof();
    segundo.set_punto_vta(2);
    segundo.set_cae(QStringLiteral("74123456789012"));
    segundo.set_nro_doc(-5);

    TNvLotProof leido;
    XmlToObject(ObjectToXml(lote), leido);
    EXPECT_EQ(leido.Resultado(), QStringLiteral("A"));
    EXPECT_EQ(leido.FechaCae(), QStringLiteral("20240115"));
    EXPECT_EQ(leido.IdLot(), 123456789012LL);
    ASSERT_EQ(leido.Count(), 2);
    // Comparing the two serialized forms checks all the written properties of the voucher at once.
    // The row ids are outside that text and are checked separately below.
    EXPECT_EQ(ObjectToXml(*leido.ProofAt(0)), ObjectToXml(*lote.ProofAt(0)));
    EXPECT_EQ(leido.ProofAt(1)->punto_vta(), 2);
    EXPECT_EQ(leido.ProofAt(1)->nro_doc(), -5);
    EXPECT_EQ(leido.ProofAt(1)->cae(), QStringLiteral("74123456789012"));
    EXPECT_EQ(leido.ProofAt(1)->imp_total(), QStringLiteral("0")) << "an amount never assigned reads back as 0";
    EXPECT_EQ(leido.ProofAt(0)->Id_Gva12(), 0) << "row ids are not part of the text";
}

TEST(XmlToObject, ReadsAnAnswerWithADeclarationEntitiesAndItsOwnLayout)
{
    // Differs from the writer's own output on purpose: bare line feeds, names in other case,
    // several elements on one line, an unknown attribute, padded values and a self-closing
    // element.
    const QString respuesta =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<NvLotProof TYPE=\"TNvLotProof\" origen=\"prueba\">\n"
                       "  <resultado>R</resultado><FechaCae>20240115</FechaCae>\n"
                       "  <MOTIVO>\t 10015: Factura A &lt;&gt; B &amp;amp; &amp;lt;x&amp;gt;\r\n</MOTIVO>\n"
                       "  <IDLOT> 77 </IDLOT>\n"
                       "  <NvProof TYPE=\"TNvProof\"><PUNTO_VTA>0001</PUNTO_VTA><CBT_DESDE>15</CBT_DESDE>"
                       "<RESULTADO>R</RESULTADO><CAE/><MOTIVO>&quot;x&quot;</MOTIVO></NvProof>\n"
                       "</NvLotProof>\n");
    TNvLotProof lote;
    // The answer has no PRESTA_SERV, so this value must survive the read. Reading assigns what it
    // finds and does not reset the lot's own properties first.
    lote.set_presta_serv(1);
    XmlToObject(respuesta, lote);

    EXPECT_EQ(lote.presta_serv(), 1) << "an absent element keeps the value";
    EXPECT_EQ(lote.Resultado(), QStringLiteral("R"));
    EXPECT_EQ(lote.FechaCae(), QStringLiteral("20240115"));
    // The surrounding tab, spaces and line end are trimmed, and entities are decoded one level:
    // "&amp;amp;" becomes "&amp;" and "&amp;lt;x" becomes "&lt;x", not "<x".
    EXPECT_EQ(lote.Motivo(), QStringLiteral("10015: Factura A <> B &amp; &lt;x&gt;"));
    EXPECT_EQ(lote.IdLot(), 77);
    ASSERT_EQ(lote.Count(), 1);
    const TNvProof& p = *lote.ProofAt(0);
    EXPECT_EQ(p.punto_vta(), 1);
    EXPECT_EQ(p.cbt_desde(), 15);
    EXPECT_EQ(p.resultado(), QStringLiteral("R"));
    EXPECT_EQ(p.cae(), QString());
    EXPECT_EQ(p.motivo(), QStringLiteral("&quot;x&quot;")) << "only the three entities are decoded";
}

TEST(XmlToObject, AnItemWithoutFechaVtoKeepsItEmptyAndExpiresNow)
{
    TNvLotProof lote;
    XmlToObject(QStringLiteral("<NvLotProof><RESULTADO>A</RESULTADO><NvProof TYPE=\"TNvProof\">"
                               "<PUNTO_VTA>3</PUNTO_VTA><CAE>7412</CAE></NvProof></NvLotProof>"),
                lote);
    ASSERT_EQ(lote.Count(), 1);
    EXPECT_EQ(lote.ProofAt(0)->fecha_vto(), QString());
    EXPECT_EQ(lote.ProofAt(0)->cae(), QStringLiteral("7412"));
    // The clock is read before and after the call because the result for an empty date is the
    // current moment, which can only be checked as lying between the two.
    const QDateTime antes = QDateTime::currentDateTime();
    const QDateTime vto = TNvLotProof::VencimientoCae(*lote.ProofAt(0));
    EXPECT_GE(vto, antes);
    EXPECT_LE(vto, QDateTime::currentDateTime());
}

TEST(XmlToObject, ItemsAreTheRootsChildrenThatHaveChildrenAndReplaceTheOldOnes)
{
    // Two vouchers are in place before the read, so a reader that appended would end with four
    // instead of two.
    TNvLotProof lote;
    lote.AddProof().set_cae(QStringLiteral("viejo"));
    lote.AddProof();
    // The first two children have no child elements, one being empty and the other holding just
    // text, so they are skipped. The other two qualify, the one named Otro included, and an
    // unknown element inside an item is ignored.
    XmlToObject(QStringLiteral("<NvLotProof TYPE=\"TNvLotProof\">\r\n"
                               "<NvProof TYPE=\"TNvProof\"/>\r\n"
                               "<NvProof TYPE=\"TNvProof\">sin hijos</NvProof>\r\n"
                               "<Otro TYPE=\"Cualquiera\"><CAE>1</CAE></Otro>\r\n"
                               "<NvProof><cbt_desde>9</cbt_desde><Desconocido>x</Desconocido></NvProof>\r\n"
                               "</NvLotProof>\r\n"),
                lote);
    ASSERT_EQ(lote.Count(), 2) << "items without children are not items; names are not compared";
    EXPECT_EQ(lote.ProofAt(0)->cae(), QStringLiteral("1"));
    EXPECT_EQ(lote.ProofAt(1)->cbt_desde(), 9);
    EXPECT_EQ(lote.ProofAt(1)->cae(), QString());

    // A root without items still empties the list, so the count drops from 2 to 0 on the same
    // object.
    XmlToObject(QStringLiteral("<NvLotProof><IDLOT>5</IDLOT></NvLotProof>"), lote);
    EXPECT_EQ(lote.Count(), 0);
    EXPECT_EQ(lote.IdLot(), 5);
}

TEST(XmlToObject, UnknownElementsAndAttributesAreIgnoredAndTheFirstMatchingChildWins)
{
    TNvLotProof lote;
    // Covers an unquoted attribute value, an attribute with no value and a root with an unexpected
    // name. Both spellings of motivo match because case is ignored, and the earlier one is taken.
    XmlToObject(QStringLiteral("<Raiz a=\"1\" b=2 c><Nada>x</Nada><motivo uno=\"1\">primero</motivo>"
                               "<MOTIVO>segundo</MOTIVO><IdLot>8</IdLot></Raiz>"),
                lote);
    EXPECT_EQ(lote.Motivo(), QStringLiteral("primero"));
    EXPECT_EQ(lote.IdLot(), 8);
    EXPECT_EQ(lote.Count(), 0);
}

TEST(XmlToObject, AValueIsTheBodyFollowedByTheXmlOfTheElementsChildren)
{
    TNvLotProof lote;
    // "a" is gathered before B opens and "c" is added to it, so B closes with "ac". What remains
    // for MOTIVO is the lone space after B, which leaves nothing in front of B's XML in the final
    // value.
    XmlToObject(QStringLiteral("<NvLotProof><MOTIVO>a<B x=\"1\">c</B> </MOTIVO></NvLotProof>"), lote);
    // The body of B is all the text since the last closing tag; MOTIVO's, what follows B.
    EXPECT_EQ(lote.Motivo(), QStringLiteral("<B x=\"1\">ac</B>"));
    EXPECT_EQ(lote.Count(), 1) << "an element with children is read as an item too";
}

TEST(XmlToObject, ConversionErrorsNameTheValueOrTheItemsClass)
{
    // Holds the complete expected message and whether the exception must be an EConvertError. A
    // bad value in the lot's own property surfaces as that type and quotes the value; inside an
    // item a different exception names the TYPE attribute instead, empty when the attribute is
    // absent.
    struct Caso {
        QString xml;
        QString mensaje;
        bool convertError;
    };
    // The lot's own number is valid here, so the failure can only come from the item content put
    // in place of %1.
    const QString item =
        QStringLiteral("<NvLotProof><IDLOT>1</IDLOT><NvProof TYPE=\"TNvProof\">%1</NvProof></NvLotProof>");
    // 4294967296 is 2 to the 32nd, which would wrap to 0 if it were cut to 32 bits. PRESTA_SERV
    // must reject it, while IDLOT accepts larger numbers in the tests above.
    const std::vector<Caso> casos{
        {QStringLiteral("<NvLotProof><IDLOT>abc</IDLOT></NvLotProof>"),
         QStringLiteral("'abc' is not a valid integer value"), true},
        {QStringLiteral("<NvLotProof><IDLOT></IDLOT></NvLotProof>"), QStringLiteral("'' is not a valid integer value"),
         true},
        {QStringLiteral("<NvLotProof><IDLOT/></NvLotProof>"), QStringLiteral("'' is not a valid integer value"), true},
        {QStringLiteral("<NvLotProof><PRESTA_SERV>1.5</PRESTA_SERV></NvLotProof>"),
         QStringLiteral("'1.5' is not a valid integer value"), true},
        {QStringLiteral("<NvLotProof><PRESTA_SERV>4294967296</PRESTA_SERV></NvLotProof>"),
         QStringLiteral("'4294967296' is not a valid integer value"), true},
        {item.arg(QStringLiteral("<PUNTO_VTA>A001</PUNTO_VTA>")), QStringLiteral("Error Handling class [TNvProof]"),
         false},
        {item.arg(QStringLiteral("<CBT_DESDE></CBT_DESDE>")), QStringLiteral("Error Handling class [TNvProof]"), false},
        {QStringLiteral("<NvLotProof><NvProof><PUNTO_VTA>x</PUNTO_VTA></NvProof></NvLotProof>"),
         QStringLiteral("Error Handling class []"), false},
        {QStringLiteral("<NvLotProof><NvProof TYPE=\"Otra\"><PUNTO_VTA>x</PUNTO_VTA></NvProof></NvLotProof>"),
         QStringLiteral("Error Handling class [Otra]"), false},
    };
    for (const Caso& c : casos) {
        TNvLotProof lote;
        try {
            XmlToObject(c.xml, lote);
            // Reached only when the read did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << qPrintable(c.xml);
        } catch (const infra::Exception& e) {
            EXPECT_EQ(e.message(), c.mensaje) << qPrintable(c.xml);
            // Catching by reference keeps the real type of the exception, so the cast can tell a
            // conversion error from the general one.
            EXPECT_EQ(dynamic_cast<const infra::EConvertError*>(&e) != nullptr, c.convertError) << qPrintable(c.xml);
        }
    }
}

TEST(MiddleXNode, BuildsTheTreeByTheReadersRules)
{
    // The reader gathers text as it goes. "antes" and the two spaces wait until A closes, so they
    // join "uno"; "dos" waits until C, whose self-closing tag discards it. An empty closing tag
    // still closes D, and the unfinished "<" at the end adds no element.
    const auto raiz = TMiddleXNode::Leer(QStringLiteral(
        "<?xml version=\"1.0\"?>antes<Lote TYPE=\"T\" vacio= sin>  <A>uno</B>\ndos<C x=\"1\"/><D href=\"a/b\">tres</>"
        "</Lote><E>cuatro</E> fin < sin cerrar"));
    EXPECT_EQ(raiz->Nombre, QStringLiteral("Lote")) << "the first opening tag names the root";
    EXPECT_EQ(raiz->Atributo(QStringLiteral("type")), QStringLiteral("T"));
    // TYPE, vacio and sin: an attribute with no value or no equals sign still counts.
    EXPECT_EQ(raiz->Atributos.size(), 3);
    EXPECT_EQ(raiz->Atributo(QStringLiteral("sin")), QString());
    ASSERT_EQ(raiz->Hijos.size(), 4u);
    const TMiddleXNode& a = *raiz->Hijos[0];
    EXPECT_EQ(a.Nombre, QStringLiteral("A"));
    EXPECT_EQ(a.Cuerpo, QStringLiteral("antes  uno")) << "closing names are not compared";
    // The parent link is a plain pointer into the tree held by raiz, so nodes taken from it must
    // not outlive raiz.
    EXPECT_EQ(a.Padre, raiz.get());
    const TMiddleXNode& c = *raiz->Hijos[1];
    EXPECT_EQ(c.Nombre, QStringLiteral("C"));
    EXPECT_EQ(c.Atributo(QStringLiteral("X")), QStringLiteral("1"));
    EXPECT_TRUE(c.Cuerpo.isEmpty());
    const TMiddleXNode& d = *raiz->Hijos[2];
    EXPECT_EQ(d.Nombre, QStringLiteral("D")) << "a slash inside the tag opens an element";
    EXPECT_EQ(d.Cuerpo, QStringLiteral("tres")) << "the self-closing tag emptied the gathered text";
    EXPECT_TRUE(raiz->Cuerpo.isEmpty());
    EXPECT_EQ(raiz->Hijos[3]->Nombre, QStringLiteral("E")) << "after the root closes, elements join it";
    EXPECT_EQ(raiz->Hijos[3]->Cuerpo, QStringLiteral("cuatro"));
    // Children are looked up without regard to case, and a missing name gives a null pointer that
    // callers have to check.
    EXPECT_EQ(raiz->Hijo(QStringLiteral("e")), raiz->Hijos[3].get());
    EXPECT_EQ(raiz->Hijo(QStringLiteral("F")), nullptr);
    // An element read as self-closing is written back as an opening and closing pair.
    EXPECT_EQ(c.XML(), QStringLiteral("<C x=\"1\"></C>"));
}

}  // namespace
