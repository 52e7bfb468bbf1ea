/*
 * Exercises the static calls of TNvElectronicSalesAr, which forward to an authorization library
 * loaded at run time, and the merging of its answers into a TNvLotProof. Most tests queue answers
 * on guion, initialize the gateway and then check both the outputs and the calls that the scripted
 * library recorded. The gateway's state is static, so the fixture resets it around each of its
 * tests. The table of voucher codes needs no library and is tested without the fixture; the final
 * test loads the real library instead of the scripted one.
 */
#include "authorization/ElectronicSalesAr.h"
#include "authorization/NvProof.h"
#include "authorization/XmlRtti.h"
#include "support/GuionPrueba.h"

#include "RaDavivaruriZaradOrEvezode.h"
#include "infra/Excepciones.h"
#include "support/Entorno.h"
#include "support/QtPrint.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using authorization::ObjectToXml;
using authorization::TNvElectronicSalesAr;
using authorization::TNvLotProof;
using authorization::TNvProof;
using authorization::prueba::TGuionPrueba;

namespace {

// Needs 64 bits: the value is above 4294967295, so a CUIT narrowed to 32 bits on its way to the
// library would show in the recorded call.
constexpr qint64 kCuit = 20111111112LL;

// Resets the gateway both before and after a test, so that neither a loaded library nor a last
// error passes from one test to the next. The order of the members matters: guion takes its path
// from tmp, so tmp must be declared first, and it is then also destroyed after guion.
class NvElectronicSalesAr : public ::testing::Test {
protected:
    void SetUp() override { TNvElectronicSalesAr::ReiniciarParaPruebas(); }
    void TearDown() override { TNvElectronicSalesAr::ReiniciarParaPruebas(); }

    // Gives only a path; the folder is not created here.
    QString Trabajo() const { return tmp.filePath(QStringLiteral("trabajo")); }

    // Start shared by the tests that do not look at the error text, which is dropped. The script
    // must already hold an answer for InicializarWSAAGateway, since an export without one answers
    // false.
    bool Inicializar(const QString& sistema = TGuionPrueba::DirectorioBiblioteca())
    {
        QString error;
        return TNvElectronicSalesAr::InicializarWSAAGateway(sistema, Trabajo(), kCuit, QStringLiteral("Empresa"),
                                                            error);
    }

    // Adds a voucher whose range is a single number, desde equal to hasta. Tests keep the returned
    // reference while adding further items, so they rely on AddProof leaving earlier items where
    // they are.
    static TNvProof& Agregar(TNvLotProof& lote, qint32 punto, qint64 desde)
    {
        TNvProof& p = lote.AddProof();
        p.set_punto_vta(punto);
        p.set_cbt_desde(desde);
        p.set_cbt_hasta(desde);
        p.set_imp_total(QStringLiteral("121"));
        return p;
    }

    testsupport::EntornoAislado entorno;
    QTemporaryDir tmp;
    TGuionPrueba guion{tmp.filePath(QStringLiteral("guion"))};
};

TEST_F(NvElectronicSalesAr, LoadsTheLibraryOnceFromTheSystemDirectory)
{
    // The two answers differ so that the second call can be told apart: receiving "Ya
    // inicializada" proves that the library loaded by the first call replied.
    guion.InicializarWSAAGateway(true).InicializarWSAAGateway(false, QStringLiteral("Ya inicializada"));
    // Starts with a text so that the check for an empty error proves the call cleared it, rather
    // than never having touched it.
    QString error = QStringLiteral("previo");
    // The trailing slash and the accented letters must reach the library unchanged, as the
    // recorded call shows further down.
    EXPECT_TRUE(TNvElectronicSalesAr::InicializarWSAAGateway(TGuionPrueba::DirectorioBiblioteca() + QLatin1Char('/'),
                                                             QStringLiteral("/trabajo/ñandú"), kCuit,
                                                             QStringLiteral("Compañía S.A."), error));
    EXPECT_EQ(error, QString());

    // An existing folder with no library in it: a fresh load from here would fail, so the scripted
    // answer can only come from the library already in memory.
    const QString vacia = tmp.filePath(QStringLiteral("vacia"));
    QDir().mkpath(vacia);
    EXPECT_FALSE(TNvElectronicSalesAr::InicializarWSAAGateway(vacia, Trabajo(), 1, QString(), error))
        << "the loaded library answers, wherever the second call points";
    EXPECT_EQ(error, QStringLiteral("Ya inicializada"));
    EXPECT_EQ(TNvElectronicSalesAr::UltimoError(), QStringLiteral("Ya inicializada"));

    const auto llamadas = guion.Llamadas();
    ASSERT_EQ(llamadas.size(), 2);
    EXPECT_EQ(llamadas[0].exportacion, QStringLiteral("InicializarWSAAGateway"));
    EXPECT_EQ(llamadas[0]["sistema"], TGuionPrueba::DirectorioBiblioteca() + QLatin1Char('/'));
    EXPECT_EQ(llamadas[0]["trabajo"], QStringLiteral("/trabajo/ñandú"));
    EXPECT_EQ(llamadas[0]["cuit"], QStringLiteral("20111111112"));
    EXPECT_EQ(llamadas[0]["empresa"], QStringLiteral("Compañía S.A."));
    EXPECT_EQ(llamadas[0]["capacidadError"], QString::number(NV_AUTH_TEXT_CAPACITY));
    EXPECT_EQ(llamadas[1]["sistema"], vacia);
    EXPECT_EQ(llamadas[1]["cuit"], QStringLiteral("1"));
}

TEST_F(NvElectronicSalesAr, WithoutTheLibraryEveryCallIsFalseWithAnEmptyErrorAndTouchesNothing)
{
    // Answers that would succeed are queued on purpose. If any call did reach the scripted library
    // it would return true or be recorded, so the false results and the empty record show that
    // none did.
    guion.InicializarWSAAGateway(true).FEDummy(true, "OK", "OK", "OK").FEAutRequest({});
    const QString vacia = tmp.filePath(QStringLiteral("vacia"));
    QDir().mkpath(vacia);
    QString error = QStringLiteral("previo");
    // Only the start says why: the caller must be able to tell the user once.
    EXPECT_FALSE(TNvElectronicSalesAr::InicializarWSAAGateway(vacia, Trabajo(), kCuit, QStringLiteral("E"), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("No se pudo cargar la biblioteca de autorización: ") + vacia))
        << error.toStdString();

    QString app = QStringLiteral("a"), db = QStringLiteral("d"), auth = QStringLiteral("u");
    error = QStringLiteral("previo");
    EXPECT_FALSE(TNvElectronicSalesAr::FEDummy(app, db, error, auth));
    // Only the error is emptied; the other three keep the caller's values.
    EXPECT_EQ(QStringList({app, db, auth, error}), QStringList({"a", "d", "u", ""}));

    TNvLotProof lote;
    lote.set_IdLot(7);
    Agregar(lote, 1, 15).set_cae(QStringLiteral("previo"));
    // The XML of the lot serves as a snapshot: comparing it after the call covers the published
    // fields of the lot and its items at once, including the cae set above.
    const QString antes = ObjectToXml(lote);
    error = QStringLiteral("previo");
    EXPECT_FALSE(TNvElectronicSalesAr::FEAutRequest(lote, error));
    EXPECT_EQ(ObjectToXml(lote), antes);
    EXPECT_EQ(error, QString());

    qint64 ultimo = 33;
    error = QStringLiteral("previo");
    EXPECT_FALSE(TNvElectronicSalesAr::FERecuperaLastCMPRequest(1, 1, ultimo, error));
    EXPECT_EQ(ultimo, 33);
    EXPECT_EQ(error, QString());

    QString gen = QStringLiteral("g"), venc = QStringLiteral("v");
    error = QStringLiteral("previo");
    EXPECT_FALSE(TNvElectronicSalesAr::GetAuthentication(gen, venc, error));
    EXPECT_EQ(QStringList({gen, venc, error}), QStringList({"g", "v", ""}));

    QString cert = QStringLiteral("c"), clave = QStringLiteral("k"), origen = QStringLiteral("o");
    // The two configuration calls have no error parameter, so UltimoError is where their outcome
    // can be read; it is empty here although the start did report a text.
    EXPECT_FALSE(TNvElectronicSalesAr::GetXmlConfigFile(cert, clave, origen));
    EXPECT_EQ(QStringList({cert, clave, origen}), QStringList({"c", "k", "o"}));
    EXPECT_FALSE(TNvElectronicSalesAr::SetXMLConfigFile(cert, clave, origen));
    EXPECT_EQ(TNvElectronicSalesAr::UltimoError(), QString());
    EXPECT_EQ(guion.Llamadas().size(), 0);

    // Not loaded yet: a later call with the right folder loads it.
    EXPECT_TRUE(Inicializar());
    EXPECT_TRUE(TNvElectronicSalesAr::FEDummy(app, db, error, auth));
    // One and not two: the FEDummy tried before the library was loaded left no record.
    EXPECT_EQ(guion.Cantidad(QStringLiteral("FEDummy")), 1);
}

TEST_F(NvElectronicSalesAr, AMissingExportAnswersFalseWithAnEmptyErrorWhileTheOthersWork)
{
    guion.InicializarWSAAGateway(true).FEDummy(true, "OK", "OK", "OK").FERecuperaLastCMPRequest(true, 41);
    // This folder holds a variant of the scripted library that lacks the FEDummy export.
    // Initialization must still succeed, because a missing export affects only its own call.
    ASSERT_TRUE(Inicializar(QStringLiteral(NV_AUTH_PRUEBA_INCOMPLETA_DIR)));

    QString app = QStringLiteral("a"), db = QStringLiteral("d"), auth = QStringLiteral("u");
    QString error = QStringLiteral("previo");
    EXPECT_FALSE(TNvElectronicSalesAr::FEDummy(app, db, error, auth));
    EXPECT_EQ(QStringList({app, db, auth, error}), QStringList({"a", "d", "u", ""}));

    qint64 ultimo = 0;
    EXPECT_TRUE(TNvElectronicSalesAr::FERecuperaLastCMPRequest(3, 6, ultimo, error));
    EXPECT_EQ(ultimo, 41);
    // The queued FEDummy answer was never used, so the false came from the gateway and not from
    // the script.
    EXPECT_EQ(guion.Cantidad(QStringLiteral("FEDummy")), 0);
    EXPECT_EQ(guion.Cantidad(QStringLiteral("FERecuperaLastCMPRequest")), 1);
}

TEST_F(NvElectronicSalesAr, FEAutRequestSendsTheLotAsXmlAndMergesTheEchoedAnswer)
{
    // The script applies this result to the lot it receives, so the answer carries the same point
    // of sale and number as the item sent and the merge finds its partner.
    TGuionPrueba::TRespuestaLote respuesta;
    respuesta.resultado = QStringLiteral("A");
    respuesta.cae = QStringLiteral("74123456789012");
    respuesta.fechaVto = QStringLiteral("20240125");
    respuesta.motivoNoCredito = QStringLiteral("10063");
    respuesta.fechaCae = QStringLiteral("20240115");
    guion.InicializarWSAAGateway(true).FEAutRequest(respuesta);
    ASSERT_TRUE(Inicializar());

    TNvLotProof lote;
    lote.set_IdLot(42);
    lote.set_presta_serv(1);
    TNvProof& item = Agregar(lote, 1, 15);
    // Id_Gva12 is not among the published properties of TNvProof, so the answer cannot bring it
    // back; it has to survive because the merge writes into the existing item.
    item.set_Id_Gva12(7);
    // Markup characters check that the text is escaped on the way out. The old reason also has to
    // vanish, since the accepted answer brings none.
    item.set_motivo(QStringLiteral("anterior < & >"));
    // Taken before the call, because the merge changes the lot and its XML would no longer be what
    // was sent.
    const QString enviado = ObjectToXml(lote);

    QString error = QStringLiteral("previo");
    ASSERT_TRUE(TNvElectronicSalesAr::FEAutRequest(lote, error));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(lote.Resultado(), QStringLiteral("A"));
    EXPECT_EQ(lote.FechaCae(), QStringLiteral("20240115"));
    EXPECT_EQ(lote.IdLot(), 42);
    ASSERT_EQ(lote.Count(), 1);
    EXPECT_EQ(&item, lote.ProofAt(0)) << "the sent item itself receives the answer";
    EXPECT_EQ(item.resultado(), QStringLiteral("A"));
    EXPECT_EQ(item.cae(), QStringLiteral("74123456789012"));
    EXPECT_EQ(item.fecha_vto(), QStringLiteral("20240125"));
    EXPECT_EQ(item.motivo(), QString());
    EXPECT_EQ(item.motivo_no_credito(), QStringLiteral("10063"));
    EXPECT_EQ(item.Id_Gva12(), 7);
    // The merged text "20240125" is read as 25 January 2024 at midnight.
    EXPECT_EQ(TNvLotProof::VencimientoCae(item), QDateTime(QDate(2024, 1, 25), QTime(0, 0)));

    const auto llamadas = guion.Llamadas(QStringLiteral("FEAutRequest"));
    ASSERT_EQ(llamadas.size(), 1);
    EXPECT_EQ(llamadas[0]["xml"], enviado);
    EXPECT_EQ(llamadas[0]["capacidadXml"], QString::number(NV_AUTH_XML_CAPACITY));
    EXPECT_EQ(llamadas[0]["capacidadError"], QString::number(NV_AUTH_TEXT_CAPACITY));
}

TEST_F(NvElectronicSalesAr, FEAutRequestMergesByPointOfSaleAndNumberAndGivesTheLotReasonOnRejection)
{
    // Placeholders are, in order, point of sale, first number, result, CAE, reason and no-credit
    // reason. IMP_TOTAL is fixed at 999, unlike the 121 that Agregar sets, so a merge that copied
    // more than the answer's own fields would be noticed.
    const QString item = QStringLiteral("<NvProof TYPE=\"TNvProof\"><PUNTO_VTA>%1</PUNTO_VTA><CBT_DESDE>%2</CBT_DESDE>"
                                        "<RESULTADO>%3</RESULTADO><CAE>%4</CAE><MOTIVO>%5</MOTIVO>"
                                        "<FECHA_VTO>20240301</FECHA_VTO><MOTIVO_NO_CREDITO>%6</MOTIVO_NO_CREDITO>"
                                        "<IMP_TOTAL>999</IMP_TOTAL></NvProof>\r\n");
    // The first answer rejects the lot and returns items 1/15, 1/16 and 2/15; the second accepts
    // it and returns no items. The lot sent holds 1/15, 1/16 and 1/17, so 2/15 has no partner,
    // though it shares its number with the first item, and 1/17 gets no answer.
    guion.InicializarWSAAGateway(true)
        .FEAutRequestXml(QStringLiteral("<NvLotProof TYPE=\"TNvLotProof\"><RESULTADO>R</RESULTADO>"
                                        "<MOTIVO>10000: Lote &lt;rechazado&gt;</MOTIVO><IDLOT>99</IDLOT>"
                                        "<FECHACAE>20240301</FECHACAE>") +
                         item.arg("1", "15", "R", "", "10016: propio", "") + item.arg("1", "16", "A", "741", "", "01") +
                         item.arg("2", "15", "A", "ajeno", "", "") + QStringLiteral("</NvLotProof>"))
        .FEAutRequestXml(QStringLiteral("<NvLotProof><RESULTADO>A</RESULTADO><MOTIVO>aviso</MOTIVO>"
                                        "<IDLOT>100</IDLOT></NvLotProof>"));
    ASSERT_TRUE(Inicializar());

    TNvLotProof lote;
    lote.set_IdLot(42);
    lote.set_Motivo(QStringLiteral("enviado"));
    TNvProof& propio = Agregar(lote, 1, 15);
    TNvProof& autorizado = Agregar(lote, 1, 16);
    TNvProof& ausente = Agregar(lote, 1, 17);
    // Marks the item that the answer leaves out, to show that its fields are not blanked.
    ausente.set_cae(QStringLiteral("sin tocar"));
    QString error;
    ASSERT_TRUE(TNvElectronicSalesAr::FEAutRequest(lote, error));

    EXPECT_EQ(lote.Resultado(), QStringLiteral("R"));
    EXPECT_EQ(lote.Motivo(), QStringLiteral("10000: Lote <rechazado>"));
    // The lot number is taken from the answer even when it differs from the 42 that was sent.
    EXPECT_EQ(lote.IdLot(), 99);
    EXPECT_EQ(lote.FechaCae(), QStringLiteral("20240301"));
    ASSERT_EQ(lote.Count(), 3) << "returned items without a partner are ignored";
    EXPECT_EQ(propio.resultado(), QStringLiteral("R"));
    EXPECT_EQ(propio.motivo(), QStringLiteral("10016: propio"));
    EXPECT_EQ(propio.fecha_vto(), QStringLiteral("20240301"));
    EXPECT_EQ(autorizado.resultado(), QStringLiteral("A"));
    EXPECT_EQ(autorizado.cae(), QStringLiteral("741"));
    EXPECT_EQ(autorizado.motivo_no_credito(), QStringLiteral("01"));
    // The lot's reason fills an empty item reason whenever the lot is rejected, even for an item
    // that was itself authorized.
    EXPECT_EQ(autorizado.motivo(), lote.Motivo()) << "no reason of its own";
    EXPECT_EQ(autorizado.imp_total(), QStringLiteral("121")) << "only the answer's fields are taken";
    EXPECT_EQ(ausente.cae(), QStringLiteral("sin tocar"));
    EXPECT_EQ(ausente.resultado(), QString());
    // The filling covers the lot's items and not just the matched ones: this one had no answer,
    // yet it receives the reason.
    EXPECT_EQ(ausente.motivo(), lote.Motivo());

    // A lot that is not rejected leaves empty reasons empty.
    TNvLotProof aceptado;
    // Uses the second queued answer. Its reason "aviso" reaches the lot but not the item, because
    // the lot's result is A.
    Agregar(aceptado, 1, 15);
    ASSERT_TRUE(TNvElectronicSalesAr::FEAutRequest(aceptado, error));
    EXPECT_EQ(aceptado.Motivo(), QStringLiteral("aviso"));
    EXPECT_EQ(aceptado.ProofAt(0)->motivo(), QString());
    EXPECT_EQ(aceptado.IdLot(), 100);
}

TEST_F(NvElectronicSalesAr, FEAutRequestFalseLeavesTheLotAndKeepsTheLibrarysError)
{
    TGuionPrueba::TRespuestaLote rechazo;
    rechazo.resultado = QStringLiteral("R");
    rechazo.motivoLote = QStringLiteral("10015: El lote");
    // The order of these three is the order of the calls below: a call without an answer, a
    // failure with its own text, and a rejection.
    guion.InicializarWSAAGateway(true)
        .FEAutRequestSinRespuesta()
        .FEAutRequestFalla(QStringLiteral("Certificado vencido"))
        .FEAutRequest(rechazo);
    ASSERT_TRUE(Inicializar());

    TNvLotProof lote;
    lote.set_IdLot(5);
    Agregar(lote, 1, 15);
    const QString antes = ObjectToXml(lote);
    QString error;
    EXPECT_FALSE(TNvElectronicSalesAr::FEAutRequest(lote, error));
    // Only that there is some text is required here; the exact wording is checked for the failure
    // that the library itself explains.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TNvElectronicSalesAr::UltimoError(), error);
    EXPECT_FALSE(TNvElectronicSalesAr::FEAutRequest(lote, error));
    EXPECT_EQ(error, QStringLiteral("Certificado vencido"));
    EXPECT_EQ(TNvElectronicSalesAr::UltimoError(), QStringLiteral("Certificado vencido"));
    // Compared after both failures, so neither of them may have altered the lot.
    EXPECT_EQ(ObjectToXml(lote), antes);

    // True means that an answer arrived and was merged, not that the lot was approved: callers
    // must still look at the result, which is R here. The call also clears the last error left by
    // the failure before it.
    EXPECT_TRUE(TNvElectronicSalesAr::FEAutRequest(lote, error));
    EXPECT_EQ(TNvElectronicSalesAr::UltimoError(), QString());
    EXPECT_EQ(lote.ProofAt(0)->resultado(), QStringLiteral("R"));
    EXPECT_EQ(lote.ProofAt(0)->motivo(), QStringLiteral("10015: El lote"));
    EXPECT_EQ(guion.Cantidad(QStringLiteral("FEAutRequest")), 3);
}

TEST_F(NvElectronicSalesAr, FEAutRequestRaisesForAnAnswerThatCannotBeRead)
{
    // The two answers fail at different depths: text where the lot needs a number, then an item
    // whose point of sale is empty. The first surfaces as a conversion error, the second as an
    // exception naming the class of the item.
    guion.InicializarWSAAGateway(true)
        .FEAutRequestXml(QStringLiteral("<NvLotProof><IDLOT>x</IDLOT></NvLotProof>"))
        .FEAutRequestXml(
            QStringLiteral("<NvLotProof><NvProof TYPE=\"TNvProof\"><PUNTO_VTA></PUNTO_VTA></NvProof></NvLotProof>"));
    ASSERT_TRUE(Inicializar());
    TNvLotProof lote;
    lote.set_IdLot(5);
    QString error;
    EXPECT_THROW(TNvElectronicSalesAr::FEAutRequest(lote, error), infra::EConvertError);
    EXPECT_EQ(lote.IdLot(), 5) << "nothing merged";
    // Caught by hand because the message matters too; ADD_FAILURE is reached only when nothing was
    // thrown.
    try {
        TNvElectronicSalesAr::FEAutRequest(lote, error);
        ADD_FAILURE();
    } catch (const infra::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error Handling class [TNvProof]"));
    }
}

TEST_F(NvElectronicSalesAr, TheOtherExportsPassTheirInputsAndReturnTheirOutputs)
{
    // 4294967297 is 2^32 + 1 and would arrive as 1 if cut to 32 bits. The failing answers carry
    // values of their own, empty texts and the number 8, to prove that outputs are not copied when
    // a call returns false.
    guion.InicializarWSAAGateway(true)
        .FEDummy(true, QStringLiteral("OK"), QStringLiteral("OK db"), QStringLiteral("OK ñ"))
        .FEDummy(false, {}, {}, {}, QStringLiteral("Sin conexión"))
        .FERecuperaLastCMPRequest(true, 4294967297LL)
        .FERecuperaLastCMPRequest(false, 8, QStringLiteral("Punto de venta inexistente"))
        .GetAuthentication(true, QStringLiteral("2024-01-15T10:00:00-03:00"),
                           QStringLiteral("2024-01-15T22:00:00-03:00"))
        .GetXmlConfigFile(true, QStringLiteral("empresa.crt"), QStringLiteral("empresa.key"), QStringLiteral("CN=fe"))
        .SetXMLConfigFile(true);
    ASSERT_TRUE(Inicializar());

    QString app = QStringLiteral("entrada"), db, auth, error;
    EXPECT_TRUE(TNvElectronicSalesAr::FEDummy(app, db, error, auth));
    EXPECT_EQ(QStringList({app, db, auth, error}), QStringList({"OK", "OK db", "OK ñ", ""}));
    EXPECT_FALSE(TNvElectronicSalesAr::FEDummy(app, db, error, auth));
    // The first three texts are still those of the previous successful call; only the error
    // changed.
    EXPECT_EQ(QStringList({app, db, auth, error}), QStringList({"OK", "OK db", "OK ñ", "Sin conexión"}));

    qint64 ultimo = 12;
    EXPECT_TRUE(TNvElectronicSalesAr::FERecuperaLastCMPRequest(2, 8, ultimo, error));
    EXPECT_EQ(ultimo, 4294967297LL);
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(TNvElectronicSalesAr::FERecuperaLastCMPRequest(2, 8, ultimo, error));
    // The 8 scripted for the failure was discarded.
    EXPECT_EQ(ultimo, 4294967297LL);
    EXPECT_EQ(error, QStringLiteral("Punto de venta inexistente"));

    QString gen, venc;
    EXPECT_TRUE(TNvElectronicSalesAr::GetAuthentication(gen, venc, error));
    EXPECT_EQ(gen, QStringLiteral("2024-01-15T10:00:00-03:00"));
    EXPECT_EQ(venc, QStringLiteral("2024-01-15T22:00:00-03:00"));

    QString cert = QStringLiteral("viejo.crt"), clave, origen;
    EXPECT_TRUE(TNvElectronicSalesAr::GetXmlConfigFile(cert, clave, origen));
    EXPECT_EQ(QStringList({cert, clave, origen}), QStringList({"empresa.crt", "empresa.key", "CN=fe"}));
    EXPECT_TRUE(TNvElectronicSalesAr::SetXMLConfigFile(QStringLiteral("/c/ñ.crt"), QStringLiteral("k"), QString()));

    const auto dummy = guion.Llamadas(QStringLiteral("FEDummy"));
    ASSERT_EQ(dummy.size(), 2);
    EXPECT_EQ(dummy[0]["app"], QStringLiteral("entrada")) << "in-out texts carry the caller's text in";
    EXPECT_EQ(dummy[0]["capacidadAuth"], QString::number(NV_AUTH_TEXT_CAPACITY));
    const auto ultimos = guion.Llamadas(QStringLiteral("FERecuperaLastCMPRequest"));
    ASSERT_EQ(ultimos.size(), 2);
    EXPECT_EQ(ultimos[0]["puntoVenta"], QStringLiteral("2"));
    EXPECT_EQ(ultimos[0]["tipoComprobante"], QStringLiteral("8"));
    // The number is in-out like the texts: the 12 held by the caller before the first call travels
    // to the library.
    EXPECT_EQ(ultimos[0]["ultimo"], QStringLiteral("12"));
    // The old certificate name went in before the answer overwrote it with empresa.crt.
    EXPECT_EQ(guion.Llamadas(QStringLiteral("GetXmlConfigFile"))[0]["certificado"], QStringLiteral("viejo.crt"));
    const auto set = guion.Llamadas(QStringLiteral("SetXMLConfigFile"));
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(set[0]["certificado"], QStringLiteral("/c/ñ.crt"));
    EXPECT_EQ(set[0]["clave"], QStringLiteral("k"));
    EXPECT_EQ(set[0]["origen"], QString());
}

TEST_F(NvElectronicSalesAr, AnAnswerLargerThanItsBufferIsRefusedAndLeavesTheOutputs)
{
    // As many characters as the buffer has places, which leaves no room for the terminator: the
    // shortest text that cannot fit.
    const QString largo(NV_AUTH_TEXT_CAPACITY, QLatin1Char('x'));
    // Answers queue per export, so the FEAutRequest between the two FEDummy does not disturb their
    // order. In the last one "ñ" takes two bytes in UTF-8, which makes the error exactly as long
    // as the buffer; keeping one byte less would split the letter.
    guion.InicializarWSAAGateway(true)
        .FEDummy(true, QStringLiteral("OK"), largo, QStringLiteral("OK"))
        .FEAutRequestXml(QString(NV_AUTH_XML_CAPACITY, QLatin1Char('<')))
        .FEDummy(false, {}, {}, {}, QString(NV_AUTH_TEXT_CAPACITY - 2, QLatin1Char('e')) + QStringLiteral("ñ"));
    ASSERT_TRUE(Inicializar());

    QString app = QStringLiteral("a"), db = QStringLiteral("d"), auth = QStringLiteral("u"), error;
    EXPECT_FALSE(TNvElectronicSalesAr::FEDummy(app, db, error, auth));
    // Just db was too long, yet app and auth keep their old values as well: outputs are delivered
    // together or not at all.
    EXPECT_EQ(QStringList({app, db, auth}), QStringList({"a", "d", "u"}));
    EXPECT_TRUE(error.contains(QStringLiteral("no cabe"))) << error.toStdString();

    TNvLotProof lote;
    lote.set_IdLot(3);
    const QString antes = ObjectToXml(lote);
    // The oversized answer is not well-formed XML either. A plain false shows that it is refused
    // for its size before anything tries to read it.
    EXPECT_FALSE(TNvElectronicSalesAr::FEAutRequest(lote, error));
    EXPECT_EQ(ObjectToXml(lote), antes);
    EXPECT_TRUE(error.contains(QStringLiteral("no cabe")));

    // An error longer than its buffer arrives cut at a character boundary.
    EXPECT_FALSE(TNvElectronicSalesAr::FEDummy(app, db, error, auth));
    // The whole "ñ" is dropped, leaving the letters before it and no half character.
    EXPECT_EQ(error, QString(NV_AUTH_TEXT_CAPACITY - 2, QLatin1Char('e')));
}

TEST_F(NvElectronicSalesAr, AnInputLongerThanTheUsualCapacityTravelsWhole)
{
    guion.InicializarWSAAGateway(true).GetXmlConfigFile(true, QStringLiteral("c"), QStringLiteral("k"),
                                                        QStringLiteral("o"));
    ASSERT_TRUE(Inicializar());
    QString cert = QStringLiteral("/ruta/") + QString(NV_AUTH_TEXT_CAPACITY, QLatin1Char('c')), clave, origen;
    // Copied because the answer replaces cert with "c".
    const QString enviado = cert;
    EXPECT_TRUE(TNvElectronicSalesAr::GetXmlConfigFile(cert, clave, origen));
    const auto llamadas = guion.Llamadas(QStringLiteral("GetXmlConfigFile"));
    ASSERT_EQ(llamadas.size(), 1);
    EXPECT_EQ(llamadas[0]["certificado"], enviado);
    // The buffer grows to the input plus one place for the terminator, while the empty texts
    // beside it keep the usual capacity.
    EXPECT_EQ(llamadas[0]["capacidadCertificado"], QString::number(enviado.size() + 1));
    EXPECT_EQ(llamadas[0]["capacidadClave"], QString::number(NV_AUTH_TEXT_CAPACITY));
    EXPECT_EQ(cert, QStringLiteral("c"));
}

TEST_F(NvElectronicSalesAr, TheScriptAnswersEachExportInOrderAndRepeatsItsLastAnswer)
{
    // Two answers for one export with another export's answer in between: each export must keep
    // its own queue.
    guion.InicializarWSAAGateway(true)
        .FERecuperaLastCMPRequest(true, 1)
        .FEDummy(true, "OK", "OK", "OK")
        .FERecuperaLastCMPRequest(true, 2);
    ASSERT_TRUE(Inicializar());
    QString error;
    QList<qint64> numeros;
    for (int i = 0; i < 4; ++i) {
        qint64 n = 0;
        EXPECT_TRUE(TNvElectronicSalesAr::FERecuperaLastCMPRequest(1, 1, n, error));
        numeros << n;
    }
    // The third and fourth calls find the queue used up and get the last answer again.
    EXPECT_EQ(numeros, (QList<qint64>{1, 2, 2, 2}));

    QString gen, venc;
    // An export that never had an answer fails with a text naming it, so a forgotten line in a
    // script is easy to find.
    EXPECT_FALSE(TNvElectronicSalesAr::GetAuthentication(gen, venc, error));
    EXPECT_EQ(error, QStringLiteral("El guion de prueba no tiene respuesta para GetAuthentication."));

    // Drops both the queued answers and the record of calls. The library stays loaded, so the next
    // call still reaches it: it fails for lack of an answer but is recorded.
    guion.Vaciar();
    EXPECT_EQ(guion.Llamadas().size(), 0);
    EXPECT_FALSE(TNvElectronicSalesAr::FERecuperaLastCMPRequest(1, 1, numeros[0], error));
    EXPECT_EQ(guion.Llamadas().size(), 1);
}

TEST(TipoComprobanteAfip, GivesTheCodeOfABooksClassAndLetterInUpperCase)
{
    // A result of 0 means there is no code. Case is ignored but the texts are otherwise matched
    // exactly, so "FAC " with a space gives 0. The pair "FA" and "CA" joins into the same "FACA"
    // as "FAC" and "A", which checks that the two parts are compared separately.
    const std::vector<std::tuple<const char*, const char*, int>> casos{
        {"FAC", "A", 1}, {"FAC", "B", 6}, {"DEB", "A", 2},  {"DEB", "B", 7}, {"CRE", "A", 3},
        {"CRE", "B", 8}, {"fac", "b", 6}, {"Cre", "a", 3},  {"FAC", "C", 0}, {"FAC", "", 0},
        {"NCR", "A", 0}, {"", "A", 0},    {"FAC ", "A", 0}, {"FA", "CA", 0}};
    for (const auto& [comprob, tipo, codigo] : casos)
        EXPECT_EQ(TNvElectronicSalesAr::TipoComprobanteAfip(QString::fromLatin1(comprob), QString::fromLatin1(tipo)),
                  codigo)
            << comprob << "/" << tipo;
}

TEST_F(NvElectronicSalesAr, LoadsTheRealLibraryWhichRefusesFEDummyWithoutConfiguration)
{
    QString error;
    // A working directory that does not exist: the library stays unconfigured and never calls out.
    EXPECT_FALSE(TNvElectronicSalesAr::InicializarWSAAGateway(QStringLiteral(NV_AUTH_REAL_DIR),
                                                              tmp.filePath(QStringLiteral("no-existe")), kCuit,
                                                              QStringLiteral("Empresa"), error));
    // Initialization failed but the library itself did load: a library that cannot be loaded
    // leaves later calls with an empty error, while FEDummy below gets a text from it.
    EXPECT_FALSE(error.isEmpty());

    QString app = QStringLiteral("a"), db = QStringLiteral("d"), auth = QStringLiteral("u");
    EXPECT_FALSE(TNvElectronicSalesAr::FEDummy(app, db, error, auth));
    // The real library's message names the call that has to succeed first.
    EXPECT_TRUE(error.contains(QStringLiteral("InicializarWSAAGateway"))) << error.toStdString();
    EXPECT_EQ(TNvElectronicSalesAr::UltimoError(), error);
    EXPECT_EQ(QStringList({app, db, auth}), QStringList({"a", "d", "u"}));
    EXPECT_EQ(guion.Llamadas().size(), 0) << "the test library was not involved";
}

}  // namespace
