/*
 * Runs start-up's version checks and its failing log-on against a temporary demo installation. The
 * check tests log on first, then call a check and compare the text of the exception it throws,
 * changing the company database or the installation file to get each result. The log-on test
 * instead lets Start do the logging on, against a scripted access server, and records the messages
 * shown. Session, command line, server factory and message display are shared by the whole
 * process, so they are put back after use.
 */
#include "InstalacionPrueba.h"

#include "framework/Mensajes.h"
#include "infra/Excepciones.h"
#include "platform/SettingsStore.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"
#include "startup/InitApplication.h"
#include "support/Entorno.h"
#include "support/ServidorAccesosFalso.h"

#include <QCoreApplication>

#include <memory>

#include <gtest/gtest.h>

using startuptest::InstalacionPrueba;

namespace {

// The tests compare these texts for equality, so a changed accent, space or carriage return in the
// thrown message makes them fail.
const QString kMensajeDatos =
    QStringLiteral("Verifique que la versión de datos sea la correcta o que no se encuentre modificada la estructura");
const QString kMensajeServidor = QStringLiteral(
    "Se ha detectado una incompatibilidad en la versión del servidor de accesos.\rComuníquese con su proveedor del "
    "sistema para verificar esta situación.");
const QString kMensajeEjecutables = QStringLiteral(
    "Se ha detectado un error en la información de los ejecutables. \rComuníquese con su proveedor del sistema "
    "para verificar esta situación.");

// A session logged on to a demo installation, as Start leaves it before the checks.
class Chequeos : public ::testing::Test {
protected:
    void SetUp() override { instalacion::AplicarEntorno(inst_.demo()); }
    void TearDown() override
    {
        // Both are process-wide: a session or command line left here would carry over into the
        // next test.
        session::DestruirSesion();
        session::LineaComandos::Establecer({});
    }

    // Can be called several times in one test, because it drops the old session first. A failed
    // ASSERT leaves only this method, and the calling test goes on.
    void ingresar()
    {
        session::DestruirSesion();
        session::CrearSesion();
        // "prog" fills position 0, where the program's name goes, so that the installation's
        // arguments start at position 1.
        session::LineaComandos::Establecer(QStringList{QStringLiteral("prog")} + inst_.argumentos());
        QString mensaje;
        ASSERT_TRUE(session::Sesion().Logueo().Ingresar(1, QCoreApplication::applicationDirPath() + u'/', mensaje))
            << mensaje.toStdString();
    }

    // Turns a check's result into text: the exception's message, or an empty string if nothing was
    // thrown. Exceptions of other types pass through and fail the test.
    static QString error(void (*chequeo)())
    {
        try {
            chequeo();
        } catch (const infra::Exception& e) {
            return e.message();
        }
        return {};
    }

    // Members are built in this order and destroyed in reverse, so the isolated environment exists
    // before the installation is prepared and outlasts it.
    testsupport::EntornoAislado entorno_;
    InstalacionPrueba inst_;
};

// "8.80.101" has to fail: the cut to four characters comes first and gives "8.80", which is "880"
// without its dot. Dropping the dots first would give "8801" and pass. The row with a leading
// blank shows that blanks in front don't count towards the four.
TEST_F(Chequeos, DataVersionComparesItsFirstFourCharactersWithoutDots)
{
    ingresar();
    struct Caso {
        QString version;
        QString mensaje;
    } casos[] = {
        {QStringLiteral("8801"), {}},
        {QStringLiteral(" 8801 de prueba"), {}},
        {QStringLiteral("8.80.101"), kMensajeDatos},
        {QStringLiteral("8800"), kMensajeDatos},
    };
    // One log-on serves all rows, so the check has to read the table at each call and not rely on
    // a value kept from the log-on.
    for (const Caso& c : casos) {
        inst_.ejecutar(QStringLiteral("UPDATE Version SET VERSION = '%1'").arg(c.version));
        EXPECT_EQ(error(startup::CheckDataVersion), c.mensaje) << c.version.toStdString();
    }
    // Only the last row counts.
    inst_.ejecutar(QStringLiteral("INSERT INTO Version (VERSION) VALUES ('8801')"));
    // The loop left "8800", which fails on its own, so no error here means that the inserted row
    // was the one compared.
    EXPECT_EQ(error(startup::CheckDataVersion), QString());
    inst_.ejecutar(QStringLiteral("DELETE FROM Version"));
    // An empty table is refused like a wrong version, with the same message.
    EXPECT_EQ(error(startup::CheckDataVersion), kMensajeDatos);
}

TEST_F(Chequeos, DebugQuilSkipsTheDataCheckEvenWithoutTheTable)
{
    ingresar();
    inst_.ejecutar(QStringLiteral("DROP TABLE Version"));
    // Shows that the missing table does fail the check, so the later pass can only come from the
    // setting. No new log-on follows, so the setting has to be read when the check runs.
    EXPECT_THROW(startup::CheckDataVersion(), infra::Exception);
    ASSERT_TRUE(platform::SettingsStore::Instancia().writeString(
        platform::Raiz::Maquina, QStringLiteral("\\Software\\Norvel\\Brisa2000\\Llaves"), QStringLiteral("DebugQuil"),
        QStringLiteral("S")));
    EXPECT_NO_THROW(startup::CheckDataVersion());
}

// The server results fit an order by text: "8.9" passes because it sorts after "8.80", while
// "10.0" fails because it sorts before it. For the executables the third part may vary but must be
// there: "8.80.7" passes and "8.80" fails.
TEST_F(Chequeos, AccessServerAndExecutablesVersions)
{
    struct Caso {
        QString servidor, ejecutables, errorServidor, errorEjecutables;
    } casos[] = {
        {QStringLiteral("8.80.101"), QStringLiteral("8.80.101"), {}, {}},
        {QStringLiteral("8.9"), QStringLiteral("8.80.7"), {}, {}},
        {QStringLiteral("8.79.999"), QStringLiteral("8.80"), kMensajeServidor, kMensajeEjecutables},
        {QStringLiteral("10.0"), QStringLiteral("8.81.101"), kMensajeServidor, kMensajeEjecutables},
        {QString(), QString(), kMensajeServidor, kMensajeEjecutables},
    };
    for (const Caso& c : casos) {
        // The file is changed before the log-on, so that the new session starts from this row's
        // versions.
        inst_.cambiarInstalacion(QStringLiteral("VersionServidor"), c.servidor);
        inst_.cambiarInstalacion(QStringLiteral("VersionEjecutables"), c.ejecutables);
        ingresar();
        EXPECT_EQ(error(startup::CheckAccessServerVersion), c.errorServidor) << c.servidor.toStdString();
        EXPECT_EQ(error(startup::CheckExecutablesVersion), c.errorEjecutables) << c.ejecutables.toStdString();
    }
}

// Start-up that stops at the log-on: nothing is created.
class InicioSinVentanas : public startup::TInitApp {
protected:
    // Start must return before it reaches this call, so getting here fails the test.
    void CreateForms() override { ADD_FAILURE() << "forms created after a refused log-on"; }
    void RunApplication() override {}
};

// An accepted log-on that ends in state 9 is reported just like a refused one, state 1 has a text
// of its own, and state 12 adds no message. Start returns 2 in all four cases.
TEST_F(Chequeos, AWindowedLogOnThatFailsAlwaysSaysWhy)
{
    struct Caso {
        bool aceptar;
        int estado;
        QStringList mensajes;
    } casos[] = {
        {false, 5, {QStringLiteral("El servidor de accesos no permitió el ingreso (estado 5).")}},
        {true, 9, {QStringLiteral("El servidor de accesos no permitió el ingreso (estado 9).")}},
        {false, 1, {QStringLiteral("Servidor No Disponible.")}},
        {false, 12, {}},  // the server has already told the user
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.estado);
        // Prepares the session without ingresar, which would log on itself and assert success,
        // whereas here Start has to make the attempt.
        session::DestruirSesion();
        session::CrearSesion();
        session::LineaComandos::Establecer(QStringList{QStringLiteral("prog")} + inst_.argumentos());
        testsupport::GuionAccesos guion;
        guion.aceptar = c.aceptar;
        guion.statusTrasLogOn = c.estado;
        // The factory holds a reference to this iteration's script, so it is cleared below before
        // the script goes out of scope.
        session::TLogueoBr::setFabrica([&] { return std::make_unique<testsupport::ServidorAccesosFalso>(guion); });
        QStringList mostrados;
        // The replacement writes to a local list, so the former display has to be restored before
        // the iteration ends.
        const framework::MostradorMensajes anterior =
            framework::EstablecerMostradorMensajes([&](QWidget*, const QString& texto, const QString&, int) {
                mostrados.append(texto);
                return framework::kIdOk;
            });
        InicioSinVentanas inicio;
        const int estado = inicio.Start(1, startup::kTituloAplicacion, QStringLiteral("2949"));
        framework::EstablecerMostradorMensajes(anterior);
        session::TLogueoBr::setFabrica({});
        EXPECT_EQ(estado, 2);
        EXPECT_EQ(mostrados, c.mensajes);
    }
}

}  // namespace
