// The store's start for a logged-in session: the company connection, the installation's
// settings and the working folder of the installation's client configuration.
#include "DemoDb.h"
#include "authorization/ElectronicSalesAr.h"
#include "infra/Excepciones.h"
#include "platform/SettingsStore.h"
#include "session/Inicializacion.h"
#include "store/dmFacturaElectronicaAR.h"
#include "support/DemoInstalada.h"
#include "support/Entorno.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Fixture with a demo installation on a new SQLite company and a logged-in session. Each test
// builds its own data module and starts it with that session.
class Arranque : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database is created first, since the installation is given its path.
        const QString base = QDir(entorno_.raiz()).filePath(QStringLiteral("empresa.db"));
        demodb::crearDemoSqlite(base, false);
        instalacion::OpcionesDemo opciones;
        opciones.carpeta = QDir(entorno_.raiz()).filePath(QStringLiteral("instalacion"));
        opciones.baseSqlite = base;
        demo_ = testsupport::InstalarDemo(opciones);
        authorization::TNvElectronicSalesAr::ReiniciarParaPruebas();
        QString mensaje;
        // A failed login is fatal here, so the test body is not run; TearDown still is.
        ASSERT_TRUE(testsupport::IngresarDemo(mensaje)) << mensaje.toStdString();
    }
    void TearDown() override
    {
        testsupport::SalirDemo();
        authorization::TNvElectronicSalesAr::ReiniciarParaPruebas();
    }
    // Writes one setting in the machine branch of the demo's key. ASSERT returns only from this
    // function, hence the ASSERT_NO_FATAL_FAILURE around its calls.
    void parametro(const char* nombre, const QString& valor)
    {
        ASSERT_TRUE(platform::SettingsStore::Instancia().writeString(
            platform::Raiz::Maquina, platform::RamaDe(platform::kRamaLlaves, demo_.clave), QLatin1String(nombre),
            valor));
    }

    testsupport::EntornoAislado entorno_;
    instalacion::Demo demo_;
};

TEST_F(Arranque, OpensTheCompanyWithTheInstallationsSettings)
{
    struct Caso {
        const char* nombre;
        std::optional<QString> moneda;  // the installation's MonedaExtranjeraAfip; none: not set
        QString esperada;
    };
    // The order matters: a setting written by one case stays for the next, so the case without it
    // has to come first. Blank text gives the default DOL, and the blanks around EUR are removed.
    const Caso casos[] = {
        {"sin el parámetro", std::nullopt, QStringLiteral("DOL")},
        {"vacío", QString(), QStringLiteral("DOL")},
        {"con blancos", QStringLiteral("  EUR "), QStringLiteral("EUR")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.moneda) {
            ASSERT_NO_FATAL_FAILURE(parametro("MonedaExtranjeraAfip", *c.moneda));
        }
        session::TInicializacionFacturaElectronicaAR& sesion = session::Sesion();
        // A new module for each case, so that none keeps the currency read by the one before.
        store::TdmFacturaElectronicaAR dm(&sesion.Edicion());
        dm.IniciarSesion(sesion);
        EXPECT_EQ(dm.cadenaConexion(), sesion.BaseEmpresa().connectionString());
        EXPECT_TRUE(dm.ADOConn().abierta());
        EXPECT_EQ(dm.MonedaExtranjeraAfip(), c.esperada);
        // Canonical paths, so that links or a final slash do not make the same folder look
        // different.
        EXPECT_EQ(QDir(dm.DirectorioSalida()).canonicalPath(), QDir(demo_.directorioTrabajo).canonicalPath());
        EXPECT_NE(dm.Cuit(), 0);
        EXPECT_FALSE(dm.ADODSLookupTalonario().vacio());
    }
}

TEST_F(Arranque, AMalformedSettingStopsItBeforeTheCompanyIsOpened)
{
    // The first entry is well formed and the second has no value after a "=". The message must
    // quote just the bad piece, "EX".
    ASSERT_NO_FATAL_FAILURE(parametro("CondicionesIvaAfip", QStringLiteral("RI=1;EX")));
    session::TInicializacionFacturaElectronicaAR& sesion = session::Sesion();
    store::TdmFacturaElectronicaAR dm(&sesion.Edicion());
    try {
        dm.IniciarSesion(sesion);
        FAIL() << "sin excepción";
    } catch (const infra::Exception& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("El parámetro CondicionesIvaAfip de la instalación no es válido en \"EX\"")))
            << e.message().toStdString();
    }
    // The settings are read before the connection is opened, so a bad one leaves the company
    // untouched.
    EXPECT_FALSE(dm.ADOConn().abierta());
}

}  // namespace
