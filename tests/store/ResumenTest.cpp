// What the clerk is told of a voucher and of a run: the authority's rejections apart from the
// vouchers that never reached it, a run-wide cause said once, and what to do.
#include "store/ResumenCorrida.h"
#include "support/NombreCaso.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

using store::Situacion;

namespace {

// Checks the texts shown to the clerk with plain values and no database. SituacionDe and
// TextoConsulta judge one voucher from its state and reason, and CausaDe tells whether a reason
// stops the whole run and what to do about it. ResumenCorrida gathers the results: the vouchers
// are noted with AnotarCae and AnotarEmision, Cerrar follows, and only then are the text, the
// counts and the attention list read.
struct CasoSituacion {
    const char* nombre;
    const char* estado;
    const char* motivo;
    Situacion situacion;
    const char* consulta;  // the start of what "Consultar" shows
};

class SituacionVisible : public ::testing::TestWithParam<CasoSituacion> {};

TEST_P(SituacionVisible, TellsTheAuthoritysRejectionFromAVoucherNeverSent)
{
    const CasoSituacion& c = GetParam();
    const QString motivo = QString::fromUtf8(c.motivo);
    EXPECT_EQ(store::SituacionDe(QString::fromUtf8(c.estado), motivo), c.situacion);
    const QString consulta = store::TextoConsulta(QString::fromUtf8(c.estado), motivo);
    // Only the start is compared, since the text may go on with advice or the reason itself.
    EXPECT_TRUE(consulta.startsWith(QString::fromUtf8(c.consulta))) << consulta.toStdString();
    // The reason must close the text unchanged. With an empty reason this holds for any text, so
    // those cases rest on the check above.
    EXPECT_TRUE(consulta.endsWith(motivo)) << consulta.toStdString();
}

// State R alone does not mean a rejection: the reason must carry one of the authority's numbered
// codes, such as "10015:", at its start or further on, as in "numero ajeno". The 000002 in
// "control propio" is a customer code and does not count, so that voucher was not sent. Blanks
// after the state and its case are ignored: "R " and "a" work like R and A. An empty state and P
// are both pending, but their texts differ.
INSTANTIATE_TEST_SUITE_P(
    Casos, SituacionVisible,
    ::testing::Values(
        CasoSituacion{"observacion", "R", "10015: DocNro invalido", Situacion::RechazadoAfip,
                      "La A.F.I.P. rechazó el comprobante:"},
        CasoSituacion{"dos", "R ", "10016: No es el proximo; 10036: Sin fechas", Situacion::RechazadoAfip,
                      "La A.F.I.P. rechazó el comprobante:"},
        CasoSituacion{"numero ajeno", "R",
                      "El número 4 ya fue autorizado por la A.F.I.P. para un comprobante distinto del enviado. 10016: "
                      "No es el proximo",
                      Situacion::RechazadoAfip, "La A.F.I.P. rechazó"},
        CasoSituacion{"sin conexion", "R", "No se pudo conectar con https://wsaa (Couldn't connect to server).",
                      Situacion::NoEnviado, "El comprobante no llegó a la A.F.I.P."},
        CasoSituacion{"control propio", "R",
                      "El cliente 000002 no tiene condición frente al IVA. El comprobante no se envió a la A.F.I.P.",
                      Situacion::NoEnviado, "El comprobante no llegó a la A.F.I.P."},
        CasoSituacion{"sin enviar", "", "", Situacion::Pendiente, "El comprobante está pendiente: todavía no se envió"},
        CasoSituacion{"enviado sin respuesta", "P", "", Situacion::Pendiente,
                      "El comprobante está pendiente: se envió a la A.F.I.P. y no se recibió su respuesta"},
        CasoSituacion{"autorizado", "a", "", Situacion::Autorizado, "El comprobante está autorizado"}),
    testsupport::NombrePorCampo<&CasoSituacion::nombre>());

TEST(CausaGeneral, FailuresThatStopEveryVoucherSayWhatToDo)
{
    // Each reason stands beside the start of its advice. The last one concerns a single customer,
    // so it has no advice and must not be taken for a run-wide cause.
    const std::pair<const char*, const char*> casos[] = {
        {"No se pudo conectar con https://127.0.0.1:1/ws (Couldn't connect to server).", "Verifique la conexión"},
        {"La conexión con https://x se cortó sin una respuesta completa (Timeout).", "Verifique la conexión"},
        {"El certificado /c/empresa.crt venció el 01/02/2026: renuévelo.", "Renueve el certificado"},
        {"La A.F.I.P. informó una falla (ns1:cms.cert.expired): Certificado expirado", "Renueve el certificado"},
        {"La A.F.I.P. ya entregó un ticket de acceso vigente para la CUIT 30 ... a más tardar el 18/12/2026 a las "
         "14:51.",
         "Espere hasta la hora que indica el mensaje"},
        {"No se puede abrir la clave privada /c/empresa.key.", "Revise el certificado"},
        {"El cliente 000002 no tiene condición frente al IVA.", ""},
    };
    for (const auto& [motivo, queHacer] : casos) {
        const store::CausaGeneral c = store::CausaDe(QString::fromUtf8(motivo));
        // The first character of the advice is tested: an empty string starts with its terminator,
        // so the case expects no general cause.
        EXPECT_EQ(c.esGeneral(), *queHacer != 0) << motivo;
        const QString esperado = QString::fromUtf8(queHacer);
        // Compares only as many characters as the case gives. For an empty advice both sides are
        // empty, and the check on esGeneral decides alone.
        EXPECT_EQ(c.queHacer.left(esperado.size()), esperado) << motivo;
    }
}

TEST(ResumenCorrida, ARunWideCauseIsSaidOnceAndEveryVoucherIsCounted)
{
    // With true the summary opens with the line of authorized, rejected and unsent vouchers; built
    // without it, as in the tests below, that line is left out.
    store::ResumenCorrida r(true);
    const QString sinConexion = QStringLiteral("No se pudo conectar con https://wsfe (Couldn't connect to server).");
    r.AnotarCae(QStringLiteral("FAC A000100000004"), QStringLiteral("A"), QString());
    r.AnotarCae(QStringLiteral("FAC A000100000005"), QStringLiteral("R"), QStringLiteral("10015: DocNro invalido"));
    // This voucher and the next carry the very same text, which is what lets them share one
    // explanation in the summary.
    r.AnotarCae(QStringLiteral("FAC A000100000006"), QStringLiteral("R"), sinConexion);
    r.AnotarCae(QStringLiteral("FAC A000100000007"), QStringLiteral("R"), sinConexion);
    r.AnotarCae(QStringLiteral("FAC B000100000002"), QStringLiteral("R"),
                QStringLiteral("El cliente 000009 no tiene condición frente al IVA."));
    // No state and no reason means that no answer came for this voucher. It counts as not sent and
    // is reported as pending.
    r.AnotarCae(QStringLiteral("FAC B000100000003"), QString(), QString());
    store::ResultadoEmision emision;
    // Printing and mailing are counted apart, so this one voucher adds one print done and one mail
    // failed.
    emision.impresion = store::ResultadoEmision::Paso::Hecho;
    emision.correo = store::ResultadoEmision::Paso::Fallido;
    emision.motivos << QStringLiteral("no se envió por correo (sin servidor)");
    r.AnotarEmision(QStringLiteral("FAC A000100000004"), emision);
    r.Cerrar();
    // The six vouchers add up: 1 authorized, 1 rejected and 4 not sent, namely 6, 7, B2 and B3.
    // The shared cause is written in full once and its vouchers only point to it. They come first
    // in the attention list, then the other vouchers in the order noted, then the failure of the
    // emission.
    EXPECT_EQ(
        r.Texto(),
        "Autorizados: 1. Rechazados por la A.F.I.P.: 1. No enviados: 4.\r\n"
        "Impresos: 1. Enviados por correo: 0. No se pudieron imprimir: 0. No se pudieron enviar por correo: 1.\r\n"
        "No se enviaron a la A.F.I.P. 2 comprobantes por un mismo motivo: " +
            sinConexion +
            "\r\nVerifique la conexión a internet de este equipo y el estado de los servidores de la A.F.I.P. "
            "(\"Estado de los servidores A.F.I.P.\" en el menú Configuración) y vuelva a pedir el C.A.E. más tarde.\r\n"
            "Los que no se imprimieron o no se enviaron quedan para emitir desde \"Comprobantes autorizados\" "
            "con \"Enviar a\".\r\n"
            "Necesitan atención:\r\n"
            "FAC A000100000006, FAC A000100000007: no enviados (motivo arriba)\r\n"
            "FAC A000100000005: rechazado por la A.F.I.P.: 10015: DocNro invalido\r\n"
            "FAC B000100000002: no enviado: El cliente 000009 no tiene condición frente al IVA.\r\n"
            "FAC B000100000003: no enviado: la A.F.I.P. no respondió por este comprobante; queda pendiente y el "
            "próximo pedido lo recupera\r\n"
            "FAC A000100000004: no se envió por correo (sin servidor)");
}

TEST(ResumenCorrida, APrintOrMailFailureSharedBySeveralVouchersIsOneLine)
{
    store::ResumenCorrida r;
    // Notes a voucher whose print failed. The mail step keeps its default even where a reason
    // speaks of mail, so only the print failures are counted here.
    const auto anotar = [&](const char* comprobante, QStringList motivos) {
        store::ResultadoEmision e;
        e.impresion = store::ResultadoEmision::Paso::Fallido;
        e.motivos = std::move(motivos);
        r.AnotarEmision(QString::fromLatin1(comprobante), e);
    };
    const QString sinImpresora = QStringLiteral("no se imprimió en EPSON: no está instalada");
    anotar("FAC A000100000004", {sinImpresora, QStringLiteral("no se envió por correo (sin servidor)")});
    anotar("FAC A000100000005", {sinImpresora});
    anotar("FAC A000100000006", {QStringLiteral("no se imprimió en HP: sin papel")});
    r.Cerrar();
    // Counts vouchers, not lines: the first two share a line below but are still two failures.
    EXPECT_EQ(r.fallasImpresion, 3);
    // Lines are grouped by the exact reason. Voucher 4 has two reasons and appears in two lines,
    // while voucher 6 failed on another printer and keeps its own.
    EXPECT_EQ(r.atencion, QStringList({"FAC A000100000004, FAC A000100000005: " + sinImpresora,
                                       "FAC A000100000004: no se envió por correo (sin servidor)",
                                       "FAC A000100000006: no se imprimió en HP: sin papel"}));
}

TEST(ResumenCorrida, AnEmissionAloneCountsOnlyPrintsAndMails)
{
    store::ResumenCorrida r;
    store::ResultadoEmision hecho;
    hecho.impresion = store::ResultadoEmision::Paso::Hecho;
    r.AnotarEmision(QStringLiteral("FAC A000100000004"), hecho);
    r.Cerrar();
    // With nothing to attend to, the text ends after the counts, with no heading and no line
    // break.
    EXPECT_EQ(r.Texto(), "Impresos: 1. Enviados por correo: 0. No se pudieron imprimir: 0. No se pudieron enviar "
                         "por correo: 0.");
}

}  // namespace
