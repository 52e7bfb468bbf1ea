/*
 * Checks the texts and numbers demodb generates, mostly without a database: OEM text, lot numbers,
 * pending counts, voucher images and annexes. comprobanteDeItems builds a voucher in memory, which
 * the image and annex tests render, split at CR LF and compare with fixed columns and tags. One
 * test writes a whole database file and reads it back through SQLite.
 */
#include "Anexo.h"
#include "DemoDb.h"
#include "Imagen.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace demodb;

namespace {

// Amounts are in hundredths, so 150050 is 1500.50 and the perception 300.00. Rates alternate from
// 21 %: three items get 21, 10.5 and 21. The annex test relies on the branch, number and date set
// here.
Comprobante comprobanteDeItems(int cantidadItems)
{
    Comprobante c;
    c.tComp = QStringLiteral("FAC");
    c.letra = QLatin1Char('A');
    c.sucursal = 2;
    c.numero = 37;
    c.emision = medianoche(QDate(2024, 5, 2));
    c.cliente = clientesDemo().first();
    c.vendedor = QStringLiteral("01");
    for (int i = 0; i < cantidadItems; ++i)
        c.items.append({QStringLiteral("Repuesto %1").arg(i + 1), 2, 150050, i % 2 ? kAlicuota105 : kAlicuota21});
    c.percepcion = 30000;
    return c;
}

// The reduction to the first copy that mailing applies to stored images.
QStringList primeraCopia(const QString& imagen)
{
    // "PAGINA>" matches the closing tag alone, as the opening one carries a number. So </PAGINA>
    // switches keeping on again after the skipped copy 2, and the next <PAGINA NUMERO="2"> is
    // still kept because nothing has switched it off.
    QStringList resultado;
    bool guardar = false;
    for (const QString& linea : imagen.split(QStringLiteral("\r\n"))) {
        if (linea.contains(QStringLiteral("<COPIA NUMERO=\"1\">")) || linea.contains(QStringLiteral("PAGINA>")) ||
            linea.contains(QStringLiteral("XML>")))
            guardar = true;
        if (guardar)
            resultado << linea;
        // Tested after the line is stored, so the closing tag of copy 1 stays in the result.
        if (linea.contains(QStringLiteral("</COPIA>")))
            guardar = false;
    }
    return resultado;
}

}  // namespace

TEST(TextoOem, GuardaCadaCaracterConSuCodigoCp850)
{
    struct Caso {
        QString texto;
        QString guardado;
    };
    // The expected side holds one Latin-1 character for each CP850 byte: É is 0x90, é is 0x82.
    // Some literals are split because a hex escape swallows the hex digits that follow: "\x82dito"
    // would be read as \x82d.
    const QList<Caso> casos = {
        {QStringLiteral("ABC 123 <&>"), QStringLiteral("ABC 123 <&>")},
        {QStringLiteral("┌─┬─┐"), QString::fromLatin1("\xDA\xC4\xC2\xC4\xBF")},
        {QStringLiteral("│├┼┤│"), QString::fromLatin1("\xB3\xC3\xC5\xB4\xB3")},
        {QStringLiteral("└┴┘"), QString::fromLatin1("\xC0\xC1\xD9")},
        {QStringLiteral("SEÑOR Nº"), QString::fromLatin1("SE\xA5OR N\xA7")},
        {QStringLiteral("ÁÍÓÚ áíóú ñ"), QString::fromLatin1("\xB5\xD6\xE0\xE9 \xA0\xA1\xA2\xA3 \xA4")},
        {QStringLiteral("crédito débito José"), QString::fromLatin1("cr\x82"
                                                                    "dito d\x82"
                                                                    "bito Jos\x82")},
        {QStringLiteral("CRÉDITO GÜEMES Ç ü ç 1°"), QString::fromLatin1("CR\x90"
                                                                        "DITO G\x9A"
                                                                        "EMES \x80 \x81 \x87 1\xF8")},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(textoOem(c.texto), c.guardado) << c.texto.toStdString();
}

TEST(TextoOem, RechazaLoQueCp850NoTiene)
{
    // The euro sign, the em dash and the Chinese character have no CP850 code; the conversion
    // throws instead of putting a substitute.
    for (const QString& texto : {QStringLiteral("1 €"), QStringLiteral("a — b"), QStringLiteral("中")})
        EXPECT_THROW(textoOem(texto), EDemoDb) << texto.toStdString();
}

TEST(NumeroLote, CuentaDiasDesde1899EnMillonesimas)
{
    // 2 May 2024 is day 45414 counted from 30/12/1899, and noon adds half a million millionths. In
    // the second case 87 ms is just over one millionth of a day, on top of day 1.
    EXPECT_EQ(numeroLote(QDateTime(QDate(2024, 5, 2), QTime(12, 0), Qt::UTC)), Q_INT64_C(45414500000));
    EXPECT_EQ(numeroLote(QDateTime(QDate(1899, 12, 31), QTime(0, 0, 0, 87), Qt::UTC)), Q_INT64_C(1000001));
}

TEST(BaseGrande, DejaPendientesUnosCientosPorMillon)
{
    // The cases fit one pending voucher for each 2000, with at least one as soon as there is a
    // voucher: 1999 still gives 1, 4000 gives 2, and an empty base gives 0.
    const QList<QPair<int, int>> casos = {{1, 1}, {1999, 1}, {4000, 2}, {6000, 3}, {1000000, 500}, {0, 0}};
    for (const auto& [comprobantes, pendientes] : casos)
        EXPECT_EQ(pendientesBaseGrande(comprobantes), pendientes) << comprobantes;
}

TEST(BaseGrande, DejaPendientesLosPedidosConSusImagenes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archivo = dir.filePath(QStringLiteral("pendientes.db"));
    // All 30 vouchers are pending here. The calls after it show that more pending than vouchers,
    // or a negative number, is refused.
    crearBaseGrande(archivo, 30, 30, false);
    EXPECT_THROW(crearBaseGrande(dir.filePath(QStringLiteral("otra.db")), 10, 11, false), EDemoDb);
    EXPECT_THROW(crearBaseGrande(dir.filePath(QStringLiteral("otra.db")), 10, -1, false), EDemoDb);

    // Filled inside the inner block and compared after it: the block ends the query and the
    // database handle, which must both be gone before removeDatabase.
    QMap<QString, int> estados;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pendientes"));
        db.setDatabaseName(archivo);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The minimum lengths make one voucher with a missing or stub image or annex fail its
        // whole state.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT ESTADO_DE, count(*), min(length(IMG_TYP)), min(length(ASC_ANEXO5)) "
                                          "FROM gva12de GROUP BY 1")));
        while (q.next()) {
            estados[q.value(0).toString()] = q.value(1).toInt();
            EXPECT_GT(q.value(2).toInt(), 1000);
            EXPECT_GT(q.value(3).toInt(), 100);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pendientes"));
    // The 30 vouchers are shared out evenly among the three pending states, ten each.
    EXPECT_EQ(estados, (QMap<QString, int>{{"", 10}, {"P", 10}, {"R", 10}}));
}

TEST(ImagenComprobante, RespetaElLenguajeDeImagenes)
{
    const Comprobante c = comprobanteDeItems(15);
    const QString imagen = imagenComprobante(c);
    const QStringList lineas = imagen.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lineas.first(), QStringLiteral("<XML>"));
    EXPECT_EQ(lineas.last(), QStringLiteral("</XML>"));
    // Finds a line feed without a carriage return before it; split would leave such a line joined
    // to its neighbour.
    EXPECT_FALSE(imagen.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));

    // Attribute values in quotes without blanks or ">", values without "<".
    const QRegularExpression campo(
        QStringLiteral(R"(^<CAMPO NOMBRE="[^" >]*" POS="\d+"( (NEGR|SUBR|CBAR|COMP)="[A-Z]+")*>[^<]*</CAMPO>$)"));
    // Counted so that the pattern check cannot pass just because no line begins with <CAMPO.
    int campos = 0;
    for (const QString& linea : lineas) {
        if (!linea.startsWith(QStringLiteral("<CAMPO")))
            continue;
        ++campos;
        EXPECT_TRUE(campo.match(linea).hasMatch()) << linea.toStdString();
    }
    EXPECT_GT(campos, 100);

    // Fifteen items do not fit on one page. Each of the two pages holds copies 1 and 2, so each
    // copy tag appears twice.
    EXPECT_EQ(lineas.count(QStringLiteral("<PAGINA NUMERO=\"1\">")), 1);
    EXPECT_EQ(lineas.count(QStringLiteral("<PAGINA NUMERO=\"2\">")), 1);
    EXPECT_EQ(lineas.count(QStringLiteral("<COPIA NUMERO=\"1\">")), 2);
    EXPECT_EQ(lineas.count(QStringLiteral("<COPIA NUMERO=\"2\">")), 2);
    EXPECT_EQ(lineas.count(QStringLiteral("<LINEA>")), lineas.count(QStringLiteral("</LINEA>")));
    for (const char* nombre : {"NOMBRE=\"@AE\"", "NOMBRE=\"@VO\"", "NOMBRE=\"@NH\"", "CBAR=\"SI\"", "COMP=\"EXP\"",
                               "COMP=\"COM\"", "SUBR=\"SI\"", "NEGR=\"SI\""})
        EXPECT_TRUE(imagen.contains(QLatin1String(nombre))) << nombre;
    EXPECT_TRUE(imagen.contains(QStringLiteral("<CAMPO NOMBRE=\"@NH\" POS=\"69\">2</CAMPO>")));
    // No service period: no @FD or @FH fields.
    EXPECT_FALSE(imagen.contains(QStringLiteral("@FD")));

    // Mailing keeps copy 1 of both pages.
    const QStringList primera = primeraCopia(imagen);
    // Copy 1 appears once for each page, and the tags around the copies survive, so the reduced
    // text still ends in </XML>.
    EXPECT_EQ(primera.count(QStringLiteral("<COPIA NUMERO=\"1\">")), 2);
    EXPECT_EQ(primera.count(QStringLiteral("<COPIA NUMERO=\"2\">")), 0);
    EXPECT_EQ(primera.count(QStringLiteral("<PAGINA NUMERO=\"2\">")), 1);
    EXPECT_EQ(primera.last(), QStringLiteral("</XML>"));
}

TEST(ImagenComprobante, MuestraLosImportesDelComprobante)
{
    Comprobante c = comprobanteDeItems(3);
    c.servDesde = QDate(2024, 4, 1);
    c.servHasta = QDate(2024, 4, 30);
    const QString imagen = imagenComprobante(c);
    // 2 x 1500.50 at 21 % twice and at 10.5 % once, plus 300.00 of perception.
    EXPECT_EQ(c.neto(), 900300);
    EXPECT_EQ(c.iva(kAlicuota21), 126042);
    // 10.5 % of 300100 is 31510.5, so the half cent is rounded up.
    EXPECT_EQ(c.iva(kAlicuota105), 31511);
    // The sum is 1087853 hundredths, printed as 10,878.53 with a comma for thousands, a point for
    // decimals and blanks to the left.
    EXPECT_EQ(c.total(), 900300 + 126042 + 31511 + 30000);
    EXPECT_TRUE(imagen.contains(QStringLiteral(">   10,878.53</CAMPO>")));
    EXPECT_TRUE(imagen.contains(QStringLiteral("<CAMPO NOMBRE=\"@FD\" POS=\"28\">01/04/2024</CAMPO>")));
    EXPECT_TRUE(imagen.contains(QStringLiteral("<CAMPO NOMBRE=\"@FH\" POS=\"47\">30/04/2024</CAMPO>")));
}

TEST(AnexoComprobante, DejaLugarParaElCaeEnLaCabecera)
{
    const Comprobante c = comprobanteDeItems(4);
    const QStringList lineas = anexoComprobante(c).split(QStringLiteral("\r\n"));
    // One general line, one voucher header and one line for each of the four items.
    ASSERT_EQ(lineas.size(), 6);
    EXPECT_TRUE(lineas[0].startsWith(QStringLiteral("130712345671")));
    const QString cabecera = lineas[1];
    EXPECT_EQ(cabecera.size(), kLargoCabeceraComprobante);
    // Record type 2, the date 20240502, and after the blank the branch as 0002 and the number 37
    // twice in eight digits.
    EXPECT_EQ(cabecera.left(32), QStringLiteral("22024050201 00020000003700000037"));
    // kPosicionCae counts from 1 and mid from 0, hence the subtraction. The 22 zeros hold the
    // place of the CAE and its expiry.
    EXPECT_EQ(cabecera.mid(kPosicionCae - 1, kAnchoCaeVencimiento), QString(22, QLatin1Char('0')));
    // The total stands in hundredths, without a decimal point, in 15 places.
    EXPECT_EQ(cabecera.mid(78, 15).toLongLong(), c.total());
    EXPECT_EQ(cabecera.mid(368, 8), QStringLiteral("20240502"));
    for (int i = 2; i < lineas.size(); ++i) {
        EXPECT_TRUE(lineas[i].startsWith(QStringLiteral("3") + cabecera.mid(1, 31))) << i;
        EXPECT_TRUE(lineas[i].contains(QStringLiteral("REPUESTO %1").arg(i - 1))) << i;
    }
}
