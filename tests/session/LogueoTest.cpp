/*
 * Runs the logon of TLogueoBr against a scripted fake access server and checks both what the
 * caller gets and which calls the server received. The fixture stores an installation
 * identification, sets a command line and installs a factory that builds fakes around the shared
 * script g_. A test changes g_, calls Ingresar, then reads the session's state and the calls noted
 * in g_. The command line and the factory are static state, so they are set before a session logs
 * on and reset after the test. The closing cases cover the status messages and the parsing of the
 * command line.
 */
#include "infra/Excepciones.h"
#include "platform/SettingsStore.h"
#include "session/LogueoBr.h"
#include "support/Entorno.h"
#include "support/ServidorAccesosFalso.h"

#include <gtest/gtest.h>

#include <memory>

using session::TLogueoBr;

namespace {

class Logueo : public ::testing::Test {
protected:
    void SetUp() override
    {
        escribirIdentificacion(QStringLiteral("INST-1"));
        // Positions 3, 4 and 5 carry the user, the company and the process number; the ones before
        // them are only filled in to keep those places.
        session::LineaComandos::Establecer({QStringLiteral("prog"), QStringLiteral("-"), QStringLiteral("-"),
                                            QStringLiteral("juan"), QStringLiteral("DEMO"), QStringLiteral("2949")});
        // The factory captures this fixture, so TearDown must take it out before the fixture is
        // destroyed.
        TLogueoBr::setFabrica([this] {
            ++creados_;
            return std::make_unique<testsupport::ServidorAccesosFalso>(g_);
        });
    }
    void TearDown() override
    {
        TLogueoBr::setFabrica({});
        session::LineaComandos::Establecer({});
    }
    static void escribirIdentificacion(const QString& valor)
    {
        platform::SettingsStore::Instancia().writeString(platform::Raiz::Maquina,
                                                         QStringLiteral("\\Software\\Norvel\\Brisa2000\\Instalacion"),
                                                         QStringLiteral("Identificacion"), valor);
    }
    testsupport::EntornoAislado entorno_;
    // Script and record in one: tests set what the server answers and read back what it was asked.
    // It belongs to the fixture, so the counts can still be read once the session has dropped its
    // server.
    testsupport::GuionAccesos g_;
    int creados_ = 0;
};

TEST_F(Logueo, IngresaConLosArgumentosDeLaLineaDeComandos)
{
    TLogueoBr l;
    // Starts with text so that the empty result proves Ingresar clears it on success.
    QString mensaje = QStringLiteral("anterior");
    EXPECT_TRUE(l.Ingresar(23, QStringLiteral("/opt/prog/"), mensaje));
    EXPECT_EQ(mensaje, QString());
    EXPECT_FALSE(l.Fallo());
    EXPECT_EQ(g_.logOn, QStringList({QStringLiteral("INST-1"), QStringLiteral("juan"), QStringLiteral("DEMO")}));
    EXPECT_EQ(g_.sistema, 23);
    EXPECT_EQ(g_.proceso, QStringLiteral("2949"));
    EXPECT_EQ(l.ProcesoNumero(), QStringLiteral("2949"));
    ASSERT_NE(l.Servidor(), nullptr);
    EXPECT_EQ(l.NombreEmpresa(), QStringLiteral("Demo S.A."));
    EXPECT_EQ(l.ClaveInstalacion(), QStringLiteral("DEMO"));
    EXPECT_EQ(l.RecursoSplash(), QStringLiteral("SPLASH"));
    // No key file: the cipher's refusal reaches the caller as the program's own error.
    EXPECT_THROW(l.CadenaConexionEmpresa(), infra::EQuil);
    // What was read before this call decides what can be read after it: the company name was, the
    // user name was not.
    l.Salir();
    EXPECT_EQ(g_.logOffs, 1);
    EXPECT_EQ(l.Servidor(), nullptr);
    EXPECT_EQ(l.NombreEmpresa(), QStringLiteral("Demo S.A."));  // cached
    EXPECT_THROW(l.NombreUsuario(), infra::EQuil);              // never asked while open
}

TEST_F(Logueo, ProcesoNoPermitidoCierraLaSesionDelServidor)
{
    g_.permitir = false;
    {
        TLogueoBr l;
        QString mensaje;
        EXPECT_FALSE(l.Ingresar(1, QString(), mensaje));
        EXPECT_EQ(mensaje, QStringLiteral("No posee acceso al proceso."));
        EXPECT_TRUE(l.Fallo());
        EXPECT_EQ(g_.logOffs, 1);
        EXPECT_EQ(l.Servidor(), nullptr);
    }
    // The count stays at 1 after the destructor ran, so a session already closed by the refusal is
    // not closed a second time.
    EXPECT_EQ(g_.logOffs, 1);
}

// An accepted logon that leaves status 2 is a third outcome: Ingresar returns false with an empty
// message, although MensajeStatus(2) has a text, and the server stays held until the destructor
// logs off.
TEST_F(Logueo, StatusDosTrasAceptarFallaSinMensajeYDejaLaSesionAbierta)
{
    g_.statusTrasLogOn = 2;
    {
        TLogueoBr l;
        QString mensaje = QStringLiteral("x");
        EXPECT_FALSE(l.Ingresar(1, QString(), mensaje));
        EXPECT_EQ(mensaje, QString());
        EXPECT_EQ(l.Status(), 2);
        EXPECT_NE(l.Servidor(), nullptr);
        EXPECT_EQ(g_.logOffs, 0);
        EXPECT_EQ(g_.sistema, -1);  // never asked about the process
    }
    EXPECT_EQ(g_.logOffs, 1);  // closed when the session ends
}

// A refused logon still costs one LogOff and drops the server. Statuses 12 and 9 both give an
// empty message, and only SinMensaje tells them apart.
TEST_F(Logueo, LogOnRechazadoDaElMensajeDeSuStatus)
{
    const struct {
        int status;
        const char* mensaje;
        bool sinMensaje;
    } casos[] = {
        {1, "Servidor No Disponible.", false},
        {13, "El acceso a la empresa está suspendido por el administrador.\rContactelo si desea más información",
         false},
        {12, "", true},
        {9, "", false},
    };
    for (const auto& c : casos) {
        // A fresh script sets logOffs back to zero, so the expected 1 belongs to this status
        // alone.
        g_ = testsupport::GuionAccesos();
        g_.aceptar = false;
        g_.statusTrasLogOn = c.status;
        TLogueoBr l;
        QString mensaje;
        EXPECT_FALSE(l.Ingresar(1, QString(), mensaje));
        EXPECT_EQ(mensaje, QString::fromUtf8(c.mensaje)) << c.status;
        EXPECT_EQ(l.SinMensaje(), c.sinMensaje) << c.status;
        EXPECT_EQ(g_.logOffs, 1) << c.status;
        EXPECT_EQ(l.Servidor(), nullptr);
    }
}

TEST_F(Logueo, SinIdentificacionNoCreaElServidor)
{
    // An identification of blanks counts as missing, just like an empty one. Ingresar stops before
    // calling the factory, yet Status still reports 1.
    for (const QString& valor : {QString(), QStringLiteral("   ")}) {
        escribirIdentificacion(valor);
        TLogueoBr l;
        QString mensaje;
        EXPECT_FALSE(l.Ingresar(1, QString(), mensaje));
        EXPECT_EQ(mensaje, QStringLiteral("No fue posible inicializar la información del sistema"));
        EXPECT_EQ(creados_, 0);
        EXPECT_EQ(l.Status(), 1);
    }
}

TEST_F(Logueo, ServidorQueNoSeCreaOQueFalla)
{
    // An exception from the factory does not leave Ingresar; it becomes a false result with a
    // fixed message.
    TLogueoBr::setFabrica(
        []() -> std::unique_ptr<platform::ILogOn> { throw platform::ErrorServidorAccesos("no registrado"); });
    TLogueoBr l;
    QString mensaje;
    EXPECT_FALSE(l.Ingresar(1, QString(), mensaje));
    EXPECT_EQ(mensaje, QStringLiteral("No pudo obtenerse instancia del servidor"));
    EXPECT_EQ(l.Servidor(), nullptr);

    TLogueoBr::setFabrica([this] { return std::make_unique<testsupport::ServidorAccesosFalso>(g_); });
    // The same session object can try again after a failure. Here LogOn itself throws, so there is
    // nothing to close and logOffs stays at 0, unlike a refused logon, which logs off once.
    g_.fallarLogOn = true;
    EXPECT_FALSE(l.Ingresar(1, QString(), mensaje));
    EXPECT_EQ(mensaje, QStringLiteral("Se detectó una anomalía en la conexión con el Servidor! (sin respuesta)"));
    EXPECT_EQ(l.Servidor(), nullptr);
    EXPECT_EQ(g_.logOffs, 0);
}

// Needs no fixture because MensajeStatus is static. Values such as -1 and 15 give an empty text
// instead of an error.
TEST(MensajeStatus, TablaDeMensajes)
{
    const struct {
        int status;
        const char* mensaje;
    } casos[] = {
        {0, "No posee acceso al proceso."},
        {2, "Servidor ocupado."},
        {5, ""},
        {8, "La conexión con el servidor está interrumpida."},
        {10, "Incompatibilidad de Versiones."},
        {12, ""},
        {-1, ""},
        {15, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TLogueoBr::MensajeStatus(c.status), QString::fromUtf8(c.mensaje)) << c.status;
    EXPECT_FALSE(TLogueoBr::MensajeStatus(3).isEmpty());
}

TEST_F(Logueo, LogOffFallidoTerminaElProcesoConCodigoUno)
{
    // In this style the child process runs the test again from its start, SetUp included, instead
    // of going on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit with 0 is reached only if Salir returns, so code 1 shows that the failed LogOff
    // ended the process inside it.
    EXPECT_EXIT(
        {
            g_.fallarLogOff = true;
            TLogueoBr l;
            QString mensaje;
            l.Ingresar(1, QString(), mensaje);
            l.Salir();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace

namespace {

// The command line read in one place: logon, process, vouchers and the caller's option.
TEST(LineaComandos, EachPositionAndTheCallersOption)
{
    using session::LineaComandos;
    // Index 0 is the program, 3 and 4 the logon, 5 the process, 6 the voucher type, and 7 and 8
    // the two ends of the range.
    const LineaComandos l = LineaComandos::Leer(
        {"prog", "-", "-", "ana", "EMPRESA", "2949", "FAC", "A000100000004", "A000100000009", "/procesollamador=V"});
    EXPECT_EQ(l.logon1, "ana");
    EXPECT_EQ(l.logon2, "EMPRESA");
    EXPECT_EQ(l.proceso, "2949");
    EXPECT_TRUE(l.pedido.Pedido());
    EXPECT_TRUE(l.pedido.Rango());
    EXPECT_EQ(l.pedido.desde, "A000100000004");
    EXPECT_EQ(l.pedido.hasta, "A000100000009");
    EXPECT_EQ(l.procesoLlamador, QLatin1Char('V'));

    // A voucher type without a number is not a request, and without the option the calling process
    // is a blank.
    const LineaComandos solo = LineaComandos::Leer({"prog", "-", "-", "ana", "EMPRESA", "2949", "FAC"});
    EXPECT_FALSE(solo.pedido.Pedido());
    EXPECT_EQ(solo.procesoLlamador, QLatin1Char(' '));

    // Set once for the process; an empty list goes back to the application's own.
    LineaComandos::Establecer({"prog", "-", "-", "ana", "EMPRESA", "2950"});
    EXPECT_EQ(LineaComandos::DelProceso().proceso, "2950");
    LineaComandos::Establecer({});
    EXPECT_EQ(LineaComandos::DelProceso().proceso, QString());
}

}  // namespace
