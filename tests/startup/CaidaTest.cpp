// The program killed (SIGKILL) in the middle of a range authorization and run again until a
// run ends normally: the simulator authorized every voucher of the range once and in order,
// and the company database holds each one "A" with the simulator's CAE.
#include "Contenido.h"
#include "DemoDb.h"
#include "InstalacionPrueba.h"

#include "log/IniText.h"
#include "support/Entorno.h"
#include "support/SimuladorAfip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <memory>

using startuptest::InstalacionPrueba;

namespace {

// FAC A 0001: the simulator starts with 4 authorized; 5 and 6 are the demo's, the rest copies of 6.
constexpr int kPrimero = 5;
constexpr int kUltimo = 11;
// No run of this range takes nearly that long; one that does is hung.
constexpr qint64 kMsPorCorrida = 30000;
// Inside the program's start-up, which takes a few hundred milliseconds before its first call.
constexpr qint64 kMsArranque = 100;

QString numero(int n) { return QStringLiteral("A0001%1").arg(n, 8, 10, QLatin1Char('0')); }

// Asked while the program runs, with the simulator's counters at the run's start and the
// milliseconds since; true kills the program.
using Matar = std::function<bool(const QMap<QString, int>& antes, qint64 ms)>;

struct Corrida {
    bool muerto = false;   // killed by the test
    bool colgado = false;  // still running after kMsPorCorrida
    int estado = -1;
    QString salida, error;
};

std::ostream& operator<<(std::ostream& os, const Corrida& c)
{
    return os << (c.muerto    ? "killed"
                  : c.colgado ? "hung"
                              : "status " + std::to_string(c.estado))
              << "\nstdout: " << c.salida.toStdString() << "\nstderr: " << c.error.toStdString();
}

// Sets one element of an installation's library configuration file.
void configurarBibliotecaDe(const InstalacionPrueba& inst, const QString& elemento, const QString& valor)
{
    const QString archivo = inst.demo().directorioTrabajo + QStringLiteral("/RaDavivaruriZaradOrEvezode.xml");
    QString config = logfile::readTextFile(archivo);
    ASSERT_TRUE(config.contains(QStringLiteral("</configuracion>")));
    const QString nuevo = QStringLiteral("<%1>%2</%1>").arg(elemento, valor);
    const QRegularExpression anterior(QStringLiteral("<%1>[^<]*</%1>|<%1/>").arg(elemento));
    if (config.contains(anterior))
        config.replace(anterior, nuevo);
    else
        config.replace(QStringLiteral("</configuracion>"), nuevo + QStringLiteral("</configuracion>"));
    ASSERT_TRUE(logfile::writeTextFile(archivo, config));
}

class Caida : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(preparar({})); }

    void preparar(const std::vector<std::string>& opcionesSimulador)
    {
        auto instalada = startuptest::InstalarConSimulador(
            dir_.path(),
            QStringLiteral("<afipSim><ultimo ptoVta=\"1\" cbteTipo=\"1\" nro=\"4\" fecha=\"\"/></afipSim>"),
            opcionesSimulador);
        estado_ = instalada.estado;
        sim_ = std::move(instalada.sim);
        inst_ = std::move(instalada.inst);
        // Several requests in the range, so that a kill can fall between two of them.
        startuptest::ParametrosInstalacion(inst_->demo()).escribir("ComprobantesPorPedido", "2");
        ASSERT_NO_FATAL_FAILURE(agregarPendientes());
    }

    // Copies of the demo's last pending FAC A 0001 (dated today, so the dates never go back).
    void agregarPendientes()
    {
        const QList<demodb::Fila> filas = demodb::copiasUltimaFacturaA(kUltimo);
        ASSERT_FALSE(filas.isEmpty());
        inst_->cargarFilas(filas);
        ASSERT_EQ(estados().split(u',').size(), kUltimo - kPrimero + 1);
    }

    // The simulator's counters by name ("authorized", "requests.FECompConsultar", ...); 0 when absent.
    QMap<QString, int> contadores() const
    {
        QMap<QString, int> r;
        for (const QString& linea : QString::fromStdString(sim_->control()).split(u'\n', Qt::SkipEmptyParts))
            r[linea.section(u'=', 0, 0)] = linea.section(u'=', 1).toInt();
        return r;
    }

    // Runs the program on the range; `matar` is asked every few milliseconds, with the
    // counters the run started with, and a true answer kills the program with SIGKILL.
    Corrida correr(const Matar& matar = {})
    {
        const QMap<QString, int> antes = contadores();
        QProcess p;
        p.setProcessEnvironment(
            startuptest::EntornoSinVentanas(inst_->demo().settingsDir, inst_->demo().commonDataDir));
        p.start(QStringLiteral(PROGRAMA),
                inst_->argumentos(QStringLiteral("2949"), {QStringLiteral("FAC"), numero(kPrimero), numero(kUltimo)}));
        Corrida c;
        if (!p.waitForStarted(10000))
            return c;
        QElapsedTimer reloj;
        reloj.start();
        while (p.state() != QProcess::NotRunning && !p.waitForFinished(10)) {
            c.colgado = reloj.elapsed() > kMsPorCorrida;
            c.muerto = !c.colgado && matar && matar(antes, reloj.elapsed());
            if (c.muerto || c.colgado) {
                ::kill(pid_t(p.processId()), SIGKILL);
                p.waitForFinished(10000);
                break;
            }
        }
        if (!c.muerto && !c.colgado)
            c.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        c.salida = QString::fromUtf8(p.readAllStandardOutput());
        c.error = QString::fromUtf8(p.readAllStandardError());
        return c;
    }

    // A run after a kill may find the CAE lock of the dead run: it must be taken over soon.
    Corrida correrHastaEntrar(const Matar& matar = {})
    {
        Corrida c;
        for (int intento = 0; intento < 5; ++intento) {
            c = correr(matar);
            if (c.muerto || c.estado != 2 || !c.error.contains(QStringLiteral("pedido de C.A.E. en curso")))
                break;
            QThread::msleep(300);
        }
        return c;
    }

    // Runs the range with nothing in the way until a run ends normally.
    void terminar()
    {
        sim_->control("reset=1");
        Corrida c;
        for (int intento = 0; intento < 3 && c.estado != 0; ++intento) {
            c = correrHastaEntrar();
            ASSERT_FALSE(c.colgado) << c;
        }
        ASSERT_EQ(c.estado, 0) << c;
    }

    // "N_COMP|ESTADO_DE|CAICAE" of every voucher of the range, in order, joined by commas.
    QString estados()
    {
        return inst_->consultar(
            QStringLiteral("SELECT d.N_COMP || '|' || COALESCE(d.ESTADO_DE, '') || '|' || COALESCE(g.CAICAE, '') "
                           "FROM gva12de d JOIN gva12 g ON g.T_COMP = d.T_COMP AND g.N_COMP = d.N_COMP "
                           "WHERE d.T_COMP = 'FAC' AND d.N_COMP BETWEEN '%1' AND '%2' ORDER BY d.N_COMP")
                .arg(numero(kPrimero), numero(kUltimo)));
    }

    // Every CAE the simulator gave to FAC A 0001, by number, in the order given.
    QList<QPair<int, QString>> autorizadosSimulador() const
    {
        QList<QPair<int, QString>> r;
        const QRegularExpression atributo(QStringLiteral("(\\w+)=\"([^\"]*)\""));
        const QString journal = logfile::readTextFile(estado_ + QStringLiteral(".comprobantes"));
        for (const QString& linea : journal.split(u'\n', Qt::SkipEmptyParts)) {
            QMap<QString, QString> a;
            for (auto it = atributo.globalMatch(linea.section(u'>', 0, 0)); it.hasNext();) {
                const auto m = it.next();
                a[m.captured(1)] = m.captured(2);
            }
            if (a.value(QStringLiteral("ptoVta")) == u"1" && a.value(QStringLiteral("cbteTipo")) == u"1")
                r.append({a.value(QStringLiteral("nro")).toInt(), a.value(QStringLiteral("cae"))});
        }
        return r;
    }

    // The state of one voucher in the company database.
    QString estadoDe(int n)
    {
        return inst_->consultar(
            QStringLiteral("SELECT COALESCE(ESTADO_DE, '') FROM gva12de WHERE T_COMP = 'FAC' AND N_COMP = '%1'")
                .arg(numero(n)));
    }

    // Each number of the range authorized once, in order, and stored "A" with that CAE.
    void verificarFinal()
    {
        const QList<QPair<int, QString>> sim = autorizadosSimulador();
        QStringList esperado;
        for (int i = 0; i < sim.size(); ++i) {
            EXPECT_EQ(sim[i].first, kPrimero + i) << "authorized out of order, twice or with a gap";
            EXPECT_EQ(sim[i].second.size(), 14) << sim[i].first;
            esperado << numero(sim[i].first) + QStringLiteral("|A|") + sim[i].second;
        }
        EXPECT_EQ(sim.size(), kUltimo - kPrimero + 1);
        EXPECT_EQ(contadores().value(QStringLiteral("authorized")), kUltimo - kPrimero + 1);
        EXPECT_EQ(estados(), esperado.join(u','));
    }

    testsupport::EntornoAislado entorno_;
    QTemporaryDir dir_;
    QString estado_;
    std::unique_ptr<authtest::SimuladorAfip> sim_;
    std::unique_ptr<InstalacionPrueba> inst_;
};

// Runs till each point in turn, kills the program there, and finally runs the range to its end.
TEST_F(Caida, AKilledRangeRunAgainEndsAuthorizedOnceWithTheAuthoritysCae)
{
    // Kills the program once a counter of the simulator grew by `n` in this run, `ms` later.
    const auto cuando = [this](const char* contador, int n = 1, qint64 ms = 0) {
        auto visto = std::make_shared<qint64>(-1);
        return [this, nombre = QString::fromLatin1(contador), n, ms, visto](const QMap<QString, int>& antes, qint64 t) {
            if (*visto < 0 && contadores().value(nombre) >= antes.value(nombre) + n)
                *visto = t;
            return *visto >= 0 && t >= *visto + ms;
        };
    };
    struct Punto {
        const char* nombre;
        const char* fallas;  // simulator control for the run
        Matar matar;
        bool respuestaPerdida;  // the simulator authorized a voucher whose answer never came
    };
    const Punto puntos[] = {
        {"with the first authorization in flight", "delay=1500", cuando("authorized"), true},
        // Once the access ticket is kept: a kill that happened to land on its request would
        // hold every run back while the ticket lasts (the other test).
        {"during start-up", "reset=1", [](const QMap<QString, int>&, qint64 t) { return t >= kMsArranque; }, false},
        {"with the query for the lost CAE in flight", "delay=1500", cuando("requests.FECompConsultar"), false},
        // Every answer 150 ms late: 30 ms after one arrives, the program stores it and sends the
        // next, never racing through the rest of the range whatever the machine's load.
        {"just after an authorization's answer", "delay=150", cuando("authorized", 1, 180), false},
        {"with a later authorization in flight", "delay=800", cuando("authorized"), true},
        {"with the question for the last number in flight", "delay=1500", cuando("requests.FECompUltimoAutorizado"),
         false},
    };
    for (const Punto& p : puntos) {
        SCOPED_TRACE(p.nombre);
        sim_->control(p.fallas);
        const Corrida c = correrHastaEntrar(p.matar);
        ASSERT_TRUE(c.muerto) << "the run did not reach the point: " << c;
        if (p.respuestaPerdida) {
            const QList<QPair<int, QString>> sim = autorizadosSimulador();
            ASSERT_FALSE(sim.isEmpty());
            EXPECT_EQ(estadoDe(sim.last().first), QStringLiteral("P")) << "stored before asking, not after";
        }
    }
    terminar();
    verificarFinal();
}

// The access ticket's request in flight: the authority gave a ticket the installation never
// kept and refuses the certificate another one for a while (seconds here, minutes at the
// authority). A run in that while sends nothing and leaves the vouchers pending; once it is
// over, or waited out by the library, the range completes.
class CaidaTicket : public Caida {
protected:
    static constexpr int kSegundosBloqueo = 8;
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(prepararBloqueo(kSegundosBloqueo)); }

    void prepararBloqueo(int segundos)
    {
        ASSERT_NO_FATAL_FAILURE(preparar({"--login-window", std::to_string(segundos)}));
        ASSERT_NO_FATAL_FAILURE(configurarBiblioteca("segundosBloqueoIngreso", QString::number(segundos)));
        ASSERT_NO_FATAL_FAILURE(configurarBiblioteca("reintentarIngreso", QStringLiteral("0")));
    }

    void configurarBiblioteca(const QString& elemento, const QString& valor)
    {
        ASSERT_NO_FATAL_FAILURE(configurarBibliotecaDe(*inst_, elemento, valor));
    }

    // Kills a run while its login is in flight, after the authority issued the ticket; the next
    // run is refused, sends nothing and says why.
    void matarDuranteElIngreso(QElapsedTimer& desdeTicket)
    {
        const QString estadosAntes = estados();
        sim_->control("delay=1000");
        const Corrida muerta = correrHastaEntrar([&](const QMap<QString, int>& antes, qint64) {
            const bool pedido = contadores().value(QStringLiteral("tickets")) > antes.value(QStringLiteral("tickets"));
            if (pedido)
                desdeTicket.start();
            return pedido;
        });
        ASSERT_TRUE(muerta.muerto) << muerta;
        sim_->control("reset=1");

        const int ingresos = contadores().value(QStringLiteral("requests.loginCms"));
        const Corrida rechazada = correrHastaEntrar();
        EXPECT_EQ(rechazada.estado, 1) << rechazada;
        EXPECT_EQ(contadores().value(QStringLiteral("authorized")), 0);
        EXPECT_EQ(contadores().value(QStringLiteral("requests.FECAESolicitar")), 0);
        // One login for the whole run, not one per voucher.
        EXPECT_EQ(contadores().value(QStringLiteral("requests.loginCms")), ingresos + 1);
        EXPECT_EQ(estados(), estadosAntes) << "left pending as they were";
        EXPECT_TRUE(rechazada.salida.contains(QStringLiteral("que esta instalación no recibió"))) << rechazada;
        EXPECT_TRUE(rechazada.salida.contains(QStringLiteral("a más tardar el "))) << rechazada;
        EXPECT_TRUE(rechazada.salida.contains(QStringLiteral("configure un segundo certificado"))) << rechazada;
    }
};

TEST_F(CaidaTicket, AKillWhileAskingForTheTicketHoldsRunsBackUntilTheRefusalEnds)
{
    QElapsedTimer desdeTicket;
    ASSERT_NO_FATAL_FAILURE(matarDuranteElIngreso(desdeTicket));

    // The simulator counts whole seconds.
    const qint64 resta = kSegundosBloqueo * 1000 + 1500 - desdeTicket.elapsed();
    if (resta > 0)
        QThread::msleep(ulong(resta));
    terminar();
    verificarFinal();
}

// The library waits the refusal out by itself, once, and the run goes on.
TEST_F(CaidaTicket, ALostLoginClearsByItselfAfterTheRefusal)
{
    QElapsedTimer desdeTicket;
    ASSERT_NO_FATAL_FAILURE(matarDuranteElIngreso(desdeTicket));
    ASSERT_NO_FATAL_FAILURE(configurarBiblioteca("reintentarIngreso", QStringLiteral("1")));
    ASSERT_LT(desdeTicket.elapsed(), kSegundosBloqueo * 1000) << "the refusal was over before the run";
    const Corrida c = correrHastaEntrar();
    EXPECT_EQ(c.estado, 0) << c;
    EXPECT_GE(desdeTicket.elapsed(), kSegundosBloqueo * 1000);
    verificarFinal();
}

// A second certificate of the company's CUIT lets the next run through at once while the lost
// ticket still holds the first one.
class CaidaTicketLargo : public CaidaTicket {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(prepararBloqueo(3600)); }
};

TEST_F(CaidaTicketLargo, ASecondCertificateLetsTheNextRunThroughAtOnce)
{
    QElapsedTimer desdeTicket;
    ASSERT_NO_FATAL_FAILURE(matarDuranteElIngreso(desdeTicket));
    ASSERT_NO_FATAL_FAILURE(
        configurarBiblioteca("certificadoAlterno", dir_.path() + QStringLiteral("/pki/client2.pem")));
    ASSERT_NO_FATAL_FAILURE(
        configurarBiblioteca("clavePrivadaAlterna", dir_.path() + QStringLiteral("/pki/client2.key")));

    const Corrida c = correrHastaEntrar();
    EXPECT_EQ(c.estado, 0) << c;
    EXPECT_EQ(contadores().value(QStringLiteral("tickets")), 2);
    verificarFinal();
}

// Two stations of one company, each with an installation of its own (working folder, settings)
// on one company database and one certificate, run the same range at once against an authority
// that answers in 300 ms: every voucher is authorized once, in order, with one login between
// them (their ticket folder is shared), no refusal and no database error.
class DosEstaciones : public Caida {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(preparar({}));
        otra_ = inst_->otraEstacion();
        startuptest::ParametrosInstalacion(otra_->demo()).escribir("ComprobantesPorPedido", "2");
    }

    std::unique_ptr<QProcess> iniciarEn(const InstalacionPrueba& inst)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(startuptest::EntornoSinVentanas(inst.demo().settingsDir, inst.demo().commonDataDir));
        p->start(QStringLiteral(PROGRAMA),
                 inst.argumentos(QStringLiteral("2949"), {QStringLiteral("FAC"), numero(kPrimero), numero(kUltimo)}));
        return p;
    }

    std::unique_ptr<InstalacionPrueba> otra_;
};

TEST_F(DosEstaciones, TheSameRangeAtOnceIsAuthorizedOnceWithOneLogin)
{
    const QString tickets = dir_.path() + QStringLiteral("/tickets");
    ASSERT_TRUE(QDir().mkpath(tickets));
    for (const InstalacionPrueba* i : {inst_.get(), otra_.get()})
        ASSERT_NO_FATAL_FAILURE(configurarBibliotecaDe(*i, QStringLiteral("carpetaTickets"), tickets));
    sim_->control("delay=300");

    std::unique_ptr<QProcess> estaciones[] = {iniciarEn(*inst_), iniciarEn(*otra_)};
    for (auto& p : estaciones) {
        ASSERT_TRUE(p->waitForFinished(2 * kMsPorCorrida)) << "hung";
        const QString salida = QString::fromUtf8(p->readAllStandardOutput());
        const QString error = QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitCode(), 0) << salida.toStdString() << error.toStdString();
        // Both tell the truth: the range is authorized, by whichever station it was.
        EXPECT_TRUE(salida.startsWith(QStringLiteral("Se generaron las facturas desde el número %1 al %2")
                                          .arg(numero(kPrimero), numero(kUltimo))) ||
                    salida.contains(QStringLiteral("ya estaban autorizados")))
            << salida.toStdString();
        EXPECT_FALSE(salida.contains(QStringLiteral("10016"))) << salida.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("base de datos"))) << error.toStdString();
    }
    EXPECT_EQ(contadores().value(QStringLiteral("tickets")), 1);
    verificarFinal();
}

}  // namespace
