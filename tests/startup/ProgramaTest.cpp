// The program as the suite's shell starts it, without a display: its exit status, what it
// writes, and what it leaves in the company database.
#include "Contenido.h"
#include "InstalacionPrueba.h"

#include "log/IniText.h"
#include "platform/SettingsStore.h"
#include "store/BloqueoCae.h"
#include "store/ResumenCorrida.h"
#include "support/CertificadoPrueba.h"
#include "support/Entorno.h"
#include "support/SimuladorAfip.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using startuptest::InstalacionPrueba;
using startuptest::ParametrosInstalacion;

namespace {

const QString kParametros = QStringLiteral("Parámetros de ejecución incorrectos");

struct Ejecucion {
    int estado = -1;
    QString salida, error;
};

std::ostream& operator<<(std::ostream& os, const Ejecucion& e)
{
    return os << "status " << e.estado << "\nstdout: " << e.salida.toStdString()
              << "\nstderr: " << e.error.toStdString();
}

// Runs the program with `argumentos` (positions 1 on) on the settings of `demo`, or of an
// empty installation when there is none.
Ejecucion correr(const QStringList& argumentos, const instalacion::Demo* demo, const QString& vacio = {})
{
    QProcess p;
    p.setProcessEnvironment(
        startuptest::EntornoSinVentanas(demo ? demo->settingsDir : vacio + QStringLiteral("/settings"),
                                        demo ? demo->commonDataDir : vacio + QStringLiteral("/common")));
    p.start(QStringLiteral(PROGRAMA), argumentos);
    Ejecucion e;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return e;
    }
    e.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.salida = QString::fromUtf8(p.readAllStandardOutput());
    e.error = QString::fromUtf8(p.readAllStandardError());
    return e;
}

TEST(Programa, ProcessNumberIsCheckedBeforeAnythingElse)
{
    QTemporaryDir vacio;
    struct Caso {
        QStringList argumentos;
        QString mensaje;  // empty: accepted, start-up goes on to the login
    } casos[] = {
        {{"", "", "u", "e", "02949", "FAC", "A000100000001"}, {}},
        {{"", "", "u", "e", "2949 ", "FAC", "A000100000001"}, kParametros},
        {{"", "", "u", "e", "", "FAC", "A000100000001"}, kParametros},
        {{"", "", "u", "e"}, kParametros},
        {{"", "", "u", "e", "2951", "FAC", "A000100000001"},
         QStringLiteral("Proceso no disponible para Punto de Venta")},
    };
    for (const Caso& c : casos) {
        const Ejecucion e = correr(c.argumentos, nullptr, vacio.path());
        EXPECT_EQ(e.estado, 2) << e;
        EXPECT_TRUE(e.salida.isEmpty()) << e;
        // An empty installation: an accepted number goes on to the login, which fails.
        const QString esperado =
            c.mensaje.isEmpty() ? QStringLiteral("No fue posible inicializar la información del sistema") : c.mensaje;
        EXPECT_EQ(e.error.trimmed(), esperado) << e;
    }
}

TEST(Programa, WithoutADisplayOnlyTheCommandLineAuthorizationRuns)
{
    QTemporaryDir vacio;
    const Ejecucion e = correr({"", "", "u", "e", "2949", "FAC"}, nullptr, vacio.path());
    EXPECT_EQ(e.estado, 2) << e;
    EXPECT_TRUE(e.error.contains(QStringLiteral("posición 7"))) << e;
}

class ProgramaDemo : public ::testing::Test {
protected:
    testsupport::EntornoAislado entorno_;
};

TEST_F(ProgramaDemo, LoginFailuresShowTheLoginMessage)
{
    instalacion::OpcionesDemo opciones;
    opciones.procesos = QStringLiteral("2949");
    InstalacionPrueba inst(opciones);
    struct Caso {
        QStringList argumentos;
        QString mensaje;
    } casos[] = {
        // A company the user does not have: the access server refuses the logon.
        {{"", "", inst.demo().usuario, "OTRA", "2949", "FAC", "A000100000004"},
         QStringLiteral("No posee acceso al proceso.")},
        // A process the user may not run.
        {inst.argumentos(QStringLiteral("2950"), {"FAC", "A000100000004"}),
         QStringLiteral("No posee acceso al proceso.")},
    };
    for (const Caso& c : casos) {
        const Ejecucion e = correr(c.argumentos, &inst.demo());
        EXPECT_EQ(e.estado, 2) << e;
        EXPECT_EQ(e.error.trimmed(), c.mensaje) << e;
    }
}

TEST_F(ProgramaDemo, ADataVersionMismatchStopsStartUp)
{
    InstalacionPrueba inst;
    inst.ejecutar(QStringLiteral("UPDATE Version SET VERSION = '8.80.101'"));
    const Ejecucion e = correr(inst.argumentos(QStringLiteral("2949"), {"FAC", "A000100000004"}), &inst.demo());
    EXPECT_EQ(e.estado, 2) << e;
    EXPECT_EQ(e.error.trimmed(), QStringLiteral("Verifique que la versión de datos sea la correcta o que no se "
                                                "encuentre modificada la estructura"))
        << e;
    EXPECT_EQ(inst.consultar(
                  QStringLiteral("SELECT ESTADO_DE FROM gva12de WHERE N_COMP = 'A000100000004' AND T_COMP = 'FAC'")),
              QString());
}

// The installation's VAT settings are checked before the company is opened: a malformed one
// stops the start with a message that names it, and nothing is written.
TEST_F(ProgramaDemo, AMalformedVatSettingStopsTheStart)
{
    InstalacionPrueba inst;
    const struct {
        const char* nombre;
        const char* valor;
        const char* mensaje;
    } casos[] = {
        {"ColumnaCondicionIva", "COND_IVA FROM gva14; DELETE FROM gva12 --",
         "El parámetro ColumnaCondicionIva de la instalación (\"COND_IVA FROM gva14; DELETE FROM gva12 --\") no es "
         "un nombre de columna: solo se admiten letras, dígitos y guiones bajos, sin empezar por un dígito."},
        {"CondicionesIvaAfip", "RI=1;EX", "El parámetro CondicionesIvaAfip de la instalación no es válido en \"EX\""},
        {"AlicuotasIvaAfip", "1=5:21;2=4", "El parámetro AlicuotasIvaAfip de la instalación no es válido en \"2=4\""},
    };
    const QString comprobantes = inst.consultar(QStringLiteral("SELECT count(*) FROM gva12"));
    ParametrosInstalacion parametros(inst.demo());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_NO_FATAL_FAILURE(parametros.escribir(c.nombre, QString::fromUtf8(c.valor)));
        const Ejecucion e = correr(inst.argumentos(QStringLiteral("2949"), {"FAC", "A000100000004"}), &inst.demo());
        EXPECT_EQ(e.estado, 2) << e;
        EXPECT_TRUE(e.error.startsWith(QString::fromUtf8(c.mensaje))) << e;
        EXPECT_EQ(inst.consultar(QStringLiteral("SELECT count(*) FROM gva12")), comprobantes);
        EXPECT_EQ(inst.consultar(QStringLiteral("SELECT ESTADO_DE FROM gva12de WHERE N_COMP = 'A000100000004' AND "
                                                "T_COMP = 'FAC'")),
                  QString());
        parametros.borrar(c.nombre);
    }
}

// The demo installation served by the simulator, which already authorized FAC A 0001 up to 4,
// FAC A 0002 up to 3 and FAC B 0001 and 0002 up to 1. The demo company renders services, so only
// vouchers with service dates can be sent.
class ProgramaSimulador : public ProgramaDemo {
protected:
    void SetUp() override
    {
        auto instalada = startuptest::InstalarConSimulador(
            dir_.path(), QStringLiteral("<afipSim><ultimo ptoVta=\"1\" cbteTipo=\"1\" nro=\"4\" fecha=\"\"/>"
                                        "<ultimo ptoVta=\"2\" cbteTipo=\"1\" nro=\"3\" fecha=\"\"/>"
                                        "<ultimo ptoVta=\"1\" cbteTipo=\"6\" nro=\"1\" fecha=\"\"/>"
                                        "<ultimo ptoVta=\"2\" cbteTipo=\"6\" nro=\"1\" fecha=\"\"/></afipSim>"));
        sim_ = std::move(instalada.sim);
        inst_ = std::move(instalada.inst);
    }

    Ejecucion autorizar(const QStringList& comprobantes)
    {
        return correr(inst_->argumentos(QStringLiteral("2949"), comprobantes), &inst_->demo());
    }
    QString estados(const QString& tComp, const QString& desde, const QString& hasta)
    {
        return inst_->consultar(QStringLiteral("SELECT ESTADO_DE FROM gva12de WHERE T_COMP = '%1' AND N_COMP BETWEEN "
                                               "'%2' AND '%3' ORDER BY N_COMP")
                                    .arg(tComp, desde, hasta));
    }

    QTemporaryDir dir_;
    std::unique_ptr<authtest::SimuladorAfip> sim_;
    std::unique_ptr<InstalacionPrueba> inst_;
};

TEST_F(ProgramaSimulador, OneVoucherThenARangeAreAuthorized)
{
    Ejecucion e = autorizar({"FAC", "A000100000005"});
    EXPECT_EQ(e.estado, 0) << e;
    EXPECT_TRUE(e.salida.startsWith(QStringLiteral("Comprobante FAC A000100000005 autorizado.\nC.A.E. obtenido ")))
        << e;
    EXPECT_EQ(estados(QStringLiteral("FAC"), QStringLiteral("A000100000005"), QStringLiteral("A000100000005")),
              QStringLiteral("A"));

    // A range of one.
    e = autorizar({"FAC", "A000200000004", "A000200000004"});
    EXPECT_EQ(e.estado, 0) << e;
    // No mail server listens for the demo company, and the message says so.
    EXPECT_TRUE(e.salida.startsWith(
        QStringLiteral("Se generaron las facturas desde el número A000200000004 al A000200000004\n")))
        << e;
    EXPECT_TRUE(e.salida.contains(QStringLiteral("FAC A000200000004: no se envió por correo ("))) << e;
    EXPECT_EQ(estados(QStringLiteral("FAC"), QStringLiteral("A000200000004"), QStringLiteral("A000200000004")),
              QStringLiteral("A"));
    EXPECT_EQ(sim_->contador("authorized"), 2);
}

TEST_F(ProgramaSimulador, ARangeWithAVoucherThatCouldNotBeSentIsNotASuccess)
{
    // The authority already holds number 4 for another voucher: it refuses it as not the next,
    // and with it number 5, which went in the same request.
    const Ejecucion e = autorizar({"FAC", "A000100000004", "A000100000005"});
    EXPECT_EQ(e.estado, 1) << e;
    EXPECT_TRUE(e.salida.startsWith(QStringLiteral("De los 2 comprobantes desde el número A000100000004 al "
                                                   "A000100000005 se autorizaron 0, la A.F.I.P. rechazó 2 y quedaron "
                                                   "sin enviar 0.\n")))
        << e;
    EXPECT_TRUE(e.salida.contains(QStringLiteral("\nAutorizados: 0. Rechazados por la A.F.I.P.: 2. No enviados: 0.\n")))
        << e;
    EXPECT_EQ(estados(QStringLiteral("FAC"), QStringLiteral("A000100000004"), QStringLiteral("A000100000005")),
              QStringLiteral("R,R"));
    EXPECT_EQ(sim_->contador("authorized"), 0);
    EXPECT_EQ(sim_->contador("requests.FECAESolicitar"), 1);
}

TEST_F(ProgramaSimulador, ARejectedVoucherIsNotAnAuthorization)
{
    sim_->control("reject=10015");
    const Ejecucion e = autorizar({"FAC", "A000100000005"});
    EXPECT_EQ(e.estado, 1) << e;
    EXPECT_TRUE(e.salida.startsWith(QStringLiteral("Comprobante FAC A000100000005 no autorizado.\n("))) << e;
    EXPECT_EQ(estados(QStringLiteral("FAC"), QStringLiteral("A000100000005"), QStringLiteral("A000100000005")),
              QStringLiteral("R"));
}

TEST_F(ProgramaSimulador, ARangeWhoseCallsAllFailedIsNotASuccess)
{
    sim_->detener();
    const Ejecucion e = autorizar({"FAC", "B000100000002", "B000100000003"});
    // The message and the exit status both tell what the store holds: the login failed before
    // any voucher was taken, so they stay as they were.
    EXPECT_TRUE(e.salida.startsWith(QStringLiteral("De los 2 comprobantes desde el número B000100000002 al "
                                                   "B000100000003 se autorizaron 0, la A.F.I.P. rechazó 0 y quedaron "
                                                   "sin enviar 2.\n")))
        << e;
    // The cause is said once, with what to do.
    EXPECT_TRUE(e.salida.contains(QStringLiteral("\nAutorizados: 0. Rechazados por la A.F.I.P.: 0. No enviados: 2.\n")))
        << e;
    EXPECT_EQ(e.salida.count(QStringLiteral("No se pudo conectar con")), 1) << e;
    EXPECT_TRUE(e.salida.contains(QStringLiteral("No se enviaron a la A.F.I.P. 2 comprobantes por un mismo motivo: No "
                                                 "se pudo conectar con")))
        << e;
    EXPECT_TRUE(e.salida.contains(QStringLiteral("Verifique la conexión a internet de este equipo"))) << e;
    EXPECT_TRUE(e.salida.contains(QStringLiteral("FAC B000100000002, FAC B000100000003: no enviados (motivo arriba)")))
        << e;
    EXPECT_EQ(e.estado, 1) << e;
    EXPECT_EQ(estados(QStringLiteral("FAC"), QStringLiteral("B000100000002"), QStringLiteral("B000100000003")),
              QStringLiteral(","));
}

// An answer that brings the voucher twice, the second with another CAE, is not believed:
// nothing is stored authorized, and the next run recovers the authority's own CAE.
TEST_F(ProgramaSimulador, AnAnswerWithTheVoucherTwiceIsNotBelieved)
{
    sim_->control("doubled=1");
    Ejecucion e = autorizar({"FAC", "A000100000005"});
    EXPECT_EQ(e.estado, 1) << e;
    const auto guardado = [&](const char* columna) {
        return inst_->consultar(QStringLiteral("SELECT %1 FROM gva12 g JOIN gva12de d ON g.T_COMP = d.T_COMP AND "
                                               "g.N_COMP = d.N_COMP WHERE g.T_COMP = 'FAC' AND g.N_COMP = "
                                               "'A000100000005'")
                                    .arg(QLatin1String(columna)));
    };
    EXPECT_EQ(guardado("d.ESTADO_DE"), QStringLiteral("R"));
    EXPECT_TRUE(guardado("d.MO_RECHAZO").contains(QStringLiteral("no es confiable")))
        << guardado("d.MO_RECHAZO").toStdString();
    EXPECT_NE(guardado("g.CAICAE"), QStringLiteral("11111111111111"));
    EXPECT_EQ(sim_->contador("authorized"), 1);

    e = autorizar({"FAC", "A000100000005"});
    EXPECT_EQ(e.estado, 0) << e;
    EXPECT_EQ(guardado("d.ESTADO_DE"), QStringLiteral("A"));
    const QString cae = guardado("g.CAICAE");
    EXPECT_EQ(cae.size(), 14);
    EXPECT_NE(cae, QStringLiteral("11111111111111"));
    EXPECT_TRUE(e.salida.contains(cae)) << e;
    EXPECT_EQ(sim_->contador("authorized"), 1);  // never authorized twice
}

// An expired certificate stops every voucher alike: the cause is said once, with the renewal,
// and the vouchers are told apart from the authority's rejections.
TEST_F(ProgramaSimulador, AnExpiredCertificateIsOneCauseAndTheVouchersAreNotSent)
{
    constexpr long kDia = 24 * 3600;
    const std::string pki = (dir_.path() + QStringLiteral("/pki/")).toStdString();
    testsupport::escribirCertificado(pki + "client.pem", pki + "client.key", -400 * kDia, -2 * kDia);
    const Ejecucion e = autorizar({"FAC", "B000100000002", "B000100000003"});
    EXPECT_EQ(e.estado, 1) << e;
    EXPECT_TRUE(e.salida.contains(QStringLiteral("\nAutorizados: 0. Rechazados por la A.F.I.P.: 0. No enviados: 2.\n")))
        << e;
    EXPECT_EQ(e.salida.count(QStringLiteral(" venció el ")), 2) << e;  // the cause and the certificate's notice
    EXPECT_TRUE(e.salida.contains(QStringLiteral("No se enviaron a la A.F.I.P. 2 comprobantes por un mismo motivo: El "
                                                 "certificado ")))
        << e;
    EXPECT_TRUE(e.salida.contains(QStringLiteral("El certificado de la A.F.I.P. venció el "))) << e;
    EXPECT_TRUE(e.salida.contains(QStringLiteral("Renueve el certificado ante la A.F.I.P."))) << e;
    EXPECT_EQ(sim_->contador("requests"), 0);
    // Nothing was taken: they stay pending as they were.
    EXPECT_EQ(estados(QStringLiteral("FAC"), QStringLiteral("B000100000002"), QStringLiteral("B000100000003")),
              QStringLiteral(","));
}

// A number the authority says is not the next one leads to the vouchers that hold it back.
TEST_F(ProgramaDemo, NotTheNextNumberNamesTheAuthoritysLastAndTheVouchersInBetween)
{
    QTemporaryDir dir;
    // The authority has FAC A 0002 only up to 1; the demo holds 2 without an electronic state
    // and 3 in state "X".
    auto instalada = startuptest::InstalarConSimulador(
        dir.path(), QStringLiteral("<afipSim><ultimo ptoVta=\"2\" cbteTipo=\"1\" nro=\"1\" fecha=\"\"/></afipSim>"));
    const Ejecucion e =
        correr(instalada.inst->argumentos(QStringLiteral("2949"), {"FAC", "A000200000004"}), &instalada.inst->demo());
    EXPECT_EQ(e.estado, 1) << e;
    const QString motivo = instalada.inst->consultar(
        QStringLiteral("SELECT MO_RECHAZO FROM gva12de WHERE T_COMP = 'FAC' AND N_COMP = 'A000200000004'"));
    EXPECT_TRUE(motivo.contains(QStringLiteral("10016: "))) << motivo.toStdString();
    const QString hueco = QStringLiteral(
        "Para este tipo y punto de venta la A.F.I.P. tiene autorizado hasta el número A000200000001; antes deben "
        "autorizarse o corregirse: A000200000002 (sin estado electrónico), A000200000003 (en estado \"X\").");
    EXPECT_TRUE(motivo.endsWith(hueco)) << motivo.toStdString();
    EXPECT_TRUE(e.salida.contains(hueco)) << e;
}

// The authority's announcements are logged once, when first seen, and kept for the server status.
TEST_F(ProgramaSimulador, TheAuthoritysEventsAreLoggedOnceAndKept)
{
    sim_->control("events=39%3AA%20partir%20del%2001%2F07%2F2025%20sera%20obligatoria%20la%20condicion");
    for (const char* numero : {"A000100000005", "A000100000006"}) {
        const Ejecucion e = autorizar({"FAC", numero});
        EXPECT_EQ(e.estado, 0) << e;
    }
    const QString evento = QStringLiteral("39: A partir del 01/07/2025 sera obligatoria la condicion");
    const QString guardados =
        logfile::readTextFile(inst_->demo().directorioTrabajo + QStringLiteral("/EventosAfip.txt"));
    EXPECT_EQ(guardados, QDate::currentDate().toString(Qt::ISODate) + u'\t' + evento + u'\n');
    int avisos = 0, logs = 0;
    for (QDirIterator it(inst_->demo().commonDataDir, {QStringLiteral("*.log")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        ++logs;
        avisos += logfile::readTextFile(it.next()).count(QStringLiteral("Aviso de la A.F.I.P. ") + evento);
    }
    EXPECT_GT(logs, 0);
    EXPECT_EQ(avisos, 1);
}

// A voucher in foreign currency goes to the authority in dollars (the installation's default)
// at its own rate, and is authorized.
TEST_F(ProgramaSimulador, AForeignCurrencyVoucherIsAuthorized)
{
    inst_->ejecutar(QStringLiteral("UPDATE gva12 SET MON_CTE = 0, COTIZ = 1048.75 WHERE T_COMP = 'FAC' AND "
                                   "N_COMP = 'A000100000005'"));
    const Ejecucion e = autorizar({"FAC", "A000100000005"});
    EXPECT_EQ(e.estado, 0) << e;
    const auto pedido = authtest::post(sim_->base() + "/control/last/FECAESolicitar", "",
                                       (dir_.path() + QStringLiteral("/pki/ca.pem")).toStdString());
    for (const char* esperado : {"MonId>DOL<", "MonCotiz>1048.75<", "CanMisMonExt>N<"})
        EXPECT_NE(pedido.cuerpo.find(esperado), std::string::npos) << esperado << "\n" << pedido.cuerpo;
}

// Each customer's VAT condition and each VAT rate of a voucher reach the authority; a voucher
// whose customer has no condition never does, and says why.
TEST_F(ProgramaSimulador, TheReceiverVatConditionAndTheRatesReachTheAuthority)
{
    const std::string ca = (dir_.path() + QStringLiteral("/pki/ca.pem")).toStdString();
    const struct {
        const char* nComp;
        std::vector<const char*> pedido;  // pieces of the request the authority receives
    } casos[] = {
        {"A000200000004", {"CondicionIVAReceptorId>1<", "BaseImp>101000<", "Importe>21210<"}},
        {"A000100000005", {"CondicionIVAReceptorId>1<"}},
        {"A000100000006", {"CondicionIVAReceptorId>1<"}},
        {"A000100000007",
         {"CondicionIVAReceptorId>6<", "BaseImp>42000<", "Importe>8820<", "BaseImp>185000<", "Importe>19425<"}},
        {"A000100000008", {"CondicionIVAReceptorId>1<", "MonId>DOL<", "MonCotiz>1052.5<"}},
        {"B000200000002", {"CondicionIVAReceptorId>4<"}},
        {"B000200000003", {"CondicionIVAReceptorId>7<"}},
        {"B000100000002", {"CondicionIVAReceptorId>5<"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nComp);
        const Ejecucion e = autorizar({"FAC", QString::fromLatin1(c.nComp)});
        EXPECT_EQ(e.estado, 0) << e;
        const auto pedido = authtest::post(sim_->base() + "/control/last/FECAESolicitar", "", ca);
        for (const char* esperado : c.pedido)
            EXPECT_NE(pedido.cuerpo.find(esperado), std::string::npos) << esperado << "\n" << pedido.cuerpo;
    }
    EXPECT_EQ(sim_->contador("authorized"), 8);

    const int pedidos = sim_->contador("requests");
    const Ejecucion e = autorizar({"FAC", "B000100000004"});
    EXPECT_EQ(e.estado, 1) << e;
    EXPECT_TRUE(
        e.salida.startsWith(QStringLiteral("Comprobante FAC B000100000004 no autorizado.\n(El cliente ocasional 000000 "
                                           "(el comprobante FAC B000100000004 no tiene cargados los datos del "
                                           "cliente ocasional) no tiene cargada su condición frente al IVA")))
        << e;
    EXPECT_EQ(sim_->contador("requests"), pedidos);
    EXPECT_EQ(estados(QStringLiteral("FAC"), QStringLiteral("B000100000004"), QStringLiteral("B000100000004")),
              QStringLiteral("R"));
}

// The installation's codes are the ones sent: one that gives a customer a condition of the
// other class is refused by the library, before the authority is asked.
TEST_F(ProgramaSimulador, TheInstallationsConditionCodesAreTheOnesSent)
{
    {
        ParametrosInstalacion parametros(inst_->demo());
        parametros.escribir("CondicionesIvaAfip", QStringLiteral("RI=1;CF=1"));
    }
    const Ejecucion e = autorizar({"FAC", "B000100000003"});
    EXPECT_EQ(e.estado, 1) << e;
    EXPECT_TRUE(e.salida.startsWith(QStringLiteral("Comprobante FAC B000100000003 no autorizado.\n(")) &&
                e.salida.contains(QStringLiteral("el receptor es IVA Responsable Inscripto y no recibe comprobantes de "
                                                 "clase B")))
        << e;
    EXPECT_EQ(sim_->contador("authorized"), 0);
    EXPECT_EQ(estados(QStringLiteral("FAC"), QStringLiteral("B000100000003"), QStringLiteral("B000100000003")),
              QStringLiteral("R"));
}

// The command line may name the voucher in any case, as the pending filter matches it; a
// voucher with nothing to send says so.
TEST_F(ProgramaSimulador, TheOutcomeIsReadBackAsTheFilterMatches)
{
    const struct {
        QStringList comprobantes;
        int estado;
        QString salida;  // its beginning
    } casos[] = {
        {{"fac", "a000200000004"}, 0, "Comprobante fac a000200000004 autorizado.\nC.A.E. obtenido "},
        {{"FAC", "A000200000004"},
         0,
         "El comprobante FAC A000200000004 no está pendiente de autorización: ya estaba autorizado."},
        {{"FAC", "Z000100000001", "Z000100000009"},
         1,
         "No hay comprobantes FAC pendientes de autorización desde el número Z000100000001 al Z000100000009."},
    };
    for (const auto& c : casos) {
        const Ejecucion e = autorizar(c.comprobantes);
        EXPECT_EQ(e.estado, c.estado) << e;
        EXPECT_TRUE(e.salida.startsWith(c.salida)) << e;
    }
    EXPECT_EQ(estados(QStringLiteral("FAC"), QStringLiteral("A000200000004"), QStringLiteral("A000200000004")),
              QStringLiteral("A"));
    EXPECT_EQ(sim_->contador("authorized"), 1);
}

// The user reads the translated message; the log keeps the driver's own reason.
TEST_F(ProgramaDemo, AnUnreachableCompanyDatabaseIsLoggedWithItsReason)
{
    InstalacionPrueba inst;
    ASSERT_TRUE(QFile::remove(inst.base()));
    const Ejecucion e = correr(inst.argumentos(QStringLiteral("2949"), {"FAC", "A000100000004"}), &inst.demo());
    EXPECT_EQ(e.estado, 2) << e;
    QString registro;
    QDirIterator archivos(inst.demo().commonDataDir, QDir::Files, QDirIterator::Subdirectories);
    while (archivos.hasNext()) {
        QFile f(archivos.next());
        if (f.open(QIODevice::ReadOnly))
            registro += QString::fromUtf8(f.readAll());
    }
    EXPECT_TRUE(registro.contains(QStringLiteral("No existe la base de datos '%1'").arg(inst.base()))) << e;
}

TEST_F(ProgramaSimulador, ASecondRunWaitsForTheFirst)
{
    store::BloqueoCae enCurso(inst_->demo().directorioTrabajo);
    ASSERT_TRUE(enCurso.Tomar());
    const QString antes =
        estados(QStringLiteral("FAC"), QStringLiteral("A000100000005"), QStringLiteral("A000100000005"));
    const Ejecucion e = autorizar({"FAC", "A000100000005"});
    EXPECT_EQ(e.estado, 2) << e;
    EXPECT_EQ(e.error.trimmed(),
              QStringLiteral("Hay un pedido de C.A.E. en curso; espere a que termine para volver a empezar."))
        << e;
    EXPECT_EQ(sim_->contador("requests"), 0);
    EXPECT_EQ(estados(QStringLiteral("FAC"), QStringLiteral("A000100000005"), QStringLiteral("A000100000005")), antes);
}

}  // namespace
