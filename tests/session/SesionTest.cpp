/*
 * Runs a complete session on a demo installation created for each test: a SQLite company database,
 * the installation files and a logon through the local access server. Most cases enter through
 * ingresar(), which logs on and returns the session; those about settings or refused logons call
 * CrearSesion and stop short of that. They check what the session caches, what it reads again and
 * how it is torn down. The session, the settings and the trace configuration are reached through
 * global functions, so cases that change them depend on the order of the steps. The last case runs
 * a separate command-line program that creates keys and protects text.
 */
#include "DemoDb.h"
#include "config/NvSysInfoGW.h"
#include "infra/Excepciones.h"
#include "infra/Trazas.h"
#include "log/NvApplication.h"
#include "platform/CifradoCadenas.h"
#include "platform/SettingsStore.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"
#include "support/DemoInstalada.h"
#include "support/Entorno.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace session;

namespace {

const QString kInstalacion = QStringLiteral("\\Software\\Norvel\\Brisa2000\\Instalacion");

// A demo installation on the demo database, logged in through the local access server.
class Sesion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path lies under the isolated root. Its folder is created first because SQLite does
        // not make missing folders, and the database is in place before the installation is told
        // where it is.
        base_ = QDir(entorno_.raiz()).filePath(QStringLiteral("datos/demo.db"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(base_).absolutePath()));
        demodb::crearDemoSqlite(base_, false);
        instalacion::OpcionesDemo o;
        o.carpeta = QDir(entorno_.raiz()).filePath(QStringLiteral("inst"));
        o.baseSqlite = base_;
        demo_ = testsupport::InstalarDemo(o);
    }
    // Also runs after the case that has already destroyed the session itself.
    void TearDown() override { testsupport::SalirDemo(); }
    TInicializacionFacturaElectronicaAR& ingresar()
    {
        QString mensaje;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // reference. After a failed logon the test therefore goes on with whatever session there
        // is.
        EXPECT_TRUE(testsupport::IngresarDemo(mensaje)) << mensaje.toStdString();
        // The qualification is needed: within this class, plain Sesion names the fixture and not
        // the function.
        return session::Sesion();
    }
    testsupport::EntornoAislado entorno_;
    QString base_;
    instalacion::Demo demo_;
};

TEST_F(Sesion, IngresaConLaInstalacionDeDemostracion)
{
    TInicializacionFacturaElectronicaAR& s = ingresar();
    EXPECT_EQ(s.UsuarioActual(), demo_.usuario);
    EXPECT_EQ(s.Logueo().NombreEmpresa(), QStringLiteral("Soluciones Técnicas del Litoral S.A."));
    // The database was given as a path under the temporary root; the decrypted connection string
    // must hold its absolute form.
    EXPECT_EQ(s.Logueo().CadenaConexionEmpresa(),
              QStringLiteral("Provider=SQLite;Data Source=") + QFileInfo(base_).absoluteFilePath());
    EXPECT_EQ(s.ClaveInstalacion(), QStringLiteral("DEMO"));
    EXPECT_EQ(s.DirectorioSistema(), demo_.directorioSistema);
    EXPECT_EQ(s.ClaveBarraHerramientas(QStringLiteral("TfrmX")),
              QStringLiteral("\\Software\\Norvel\\Brisa2000\\llaves\\DEMO\\ConfiguracionToolbar\\TfrmX"));
    EXPECT_EQ(s.CodigoPais(), 0);
    EXPECT_EQ(s.Formatos().Pais(), 0);
    EXPECT_EQ(s.BaseSistema().DatabaseName(), QStringLiteral("DBSystem"));
    EXPECT_TRUE(s.BaseSistema().isOpen());
    EXPECT_FALSE(s.Edicion().FormatoVisual(QStringLiteral("importe")).isEmpty());
    // The working directory the client configuration computes for the installation key.
    EXPECT_EQ(logfile::TNvApplication::DirectorioDatosComunes(QStringLiteral("DEMO")) + QStringLiteral("Wrk/"),
              demo_.directorioTrabajo);
    EXPECT_TRUE(QFileInfo(demo_.directorioTrabajo).isDir());
    // The same two folders, read this time through the configuration gateway by installation key,
    // must agree with what the installation reported.
    const std::unique_ptr<config::TSysClient> cliente = config::TNvSysInfoGateWay::ObtenerCliente(demo_.clave);
    EXPECT_EQ(cliente->WorkingDir(), demo_.directorioTrabajo);
    EXPECT_EQ(cliente->SystemDir(), demo_.directorioSistema);
}

TEST_F(Sesion, LaBaseEmpresaSeAbreUnaSolaVez)
{
    TInicializacionFacturaElectronicaAR& s = ingresar();
    infra::TCB4DataBaseBR& base = s.BaseEmpresa();
    EXPECT_TRUE(base.isOpen());
    EXPECT_EQ(base.DatabaseName(), QStringLiteral("FacturaElectronicaAR"));
    // A temporary table lives only as long as its connection.
    base.conexion().ejecutar(QStringLiteral("CREATE TEMP TABLE marca (x INTEGER)"));
    EXPECT_EQ(&s.BaseEmpresa(), &base);
    // An equal address would not reveal a connection that was closed and opened again. The insert
    // does, since the temporary table would be gone.
    EXPECT_NO_THROW(s.BaseEmpresa().conexion().ejecutar(QStringLiteral("INSERT INTO marca VALUES (1)")));
}

// The first call throws, but the database object has been kept by then, so the second returns it
// without an error and not open. Code that calls BaseEmpresa after a failure has to look at
// isOpen.
TEST_F(Sesion, UnaBaseQueNoAbreQuedaGuardadaSinAbrir)
{
    // The whole folder goes, not just the file: SQLite can create a missing file, but not one in a
    // missing folder. The logon that follows still succeeds, so it does not depend on the company
    // database.
    ASSERT_TRUE(QDir(QFileInfo(base_).absolutePath()).removeRecursively());
    TInicializacionFacturaElectronicaAR& s = ingresar();
    EXPECT_THROW(s.BaseEmpresa(), infra::Exception);
    infra::TCB4DataBaseBR* base = nullptr;
    EXPECT_NO_THROW(base = &s.BaseEmpresa());
    EXPECT_FALSE(base->isOpen());
}

TEST_F(Sesion, ConsultaOrdenDejaAfueraLasDescripcionesVaciasYSeLeeUnaVez)
{
    TInicializacionFacturaElectronicaAR& s = ingresar();
    EXPECT_EQ(TInicializacion::TextoConsultaOrden(), QStringLiteral("SELECT * FROM orden WHERE descripcio <> ''"));
    infra::Conexion& c = s.BaseEmpresa().conexion();
    // The demo's own rows are removed so that the count rests on the three inserted here, of which
    // the one with an empty description is left out, giving 2.
    c.ejecutar(QStringLiteral("DELETE FROM orden"));
    c.ejecutar(QStringLiteral("INSERT INTO orden (ARCHIVO, CAMPO, DESCRIPCIO) VALUES ('GVA12', 'N_COMP', 'Número'), "
                              "('GVA12', 'T_COMP', ''), ('GVA14', 'COD_CLIENT', 'Código')"));
    const std::vector<EntradaOrden>& orden = s.ConsultaOrden();
    ASSERT_EQ(orden.size(), 2u);
    EXPECT_EQ(orden[0].archivo, QStringLiteral("GVA12"));
    EXPECT_EQ(orden[0].campo, QStringLiteral("N_COMP"));
    EXPECT_EQ(orden[0].descripcio, QStringLiteral("Número"));
    EXPECT_EQ(orden[1].descripcio, QStringLiteral("Código"));
    // This row would qualify, but the list was already read: the same vector comes back, still
    // with 2 entries.
    c.ejecutar(QStringLiteral("INSERT INTO orden (ARCHIVO, CAMPO, DESCRIPCIO) VALUES ('X', 'Y', 'Z')"));
    EXPECT_EQ(&s.ConsultaOrden(), &orden);
    EXPECT_EQ(s.ConsultaOrden().size(), 2u);
}

TEST_F(Sesion, SeDestruyeEnOrdenConSusTrazas)
{
    const QString carpeta = QDir(entorno_.raiz()).filePath(QStringLiteral("trazas/"));
    // Writing the setting is not enough; LeerConfiguracionTrazas has to read it, and before the
    // session exists, so that its destruction is traced. The folder ends in a slash because the
    // file name is appended to it directly.
    platform::SettingsStore::Instancia().writeString(platform::Raiz::Maquina, infra::kClaveTrazas,
                                                     QStringLiteral("QuilErrorPath"), carpeta);
    infra::LeerConfiguracionTrazas();
    TInicializacionFacturaElectronicaAR& s = ingresar();
    s.BaseEmpresa();
    DestruirSesion();
    // Removing the value and reading the configuration again keeps later cases from tracing into
    // this folder.
    platform::SettingsStore::Instancia().deleteValue(platform::Raiz::Maquina, infra::kClaveTrazas,
                                                     QStringLiteral("QuilErrorPath"));
    infra::LeerConfiguracionTrazas();
    EXPECT_FALSE(HaySesion());
    QFile log(carpeta + QStringLiteral("Log.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList etapas;
    // Lines end in CR LF and fields are split by semicolons: index 3 names the routine and index 4
    // the stage. value() gives an empty string for a short line, so such lines are passed over.
    for (const QString& linea : QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList campos = linea.split(QLatin1Char(';'));
        if (campos.value(3) == QLatin1String("TInicializacion.Destroy"))
            etapas << campos.value(4);
    }
    // Eight numbered stages and then the exit mark; a destruction that stopped halfway would leave
    // the list short.
    EXPECT_EQ(etapas, QStringList({"Entre 1", "Entre 2", "Entre 3", "Entre 4", "Entre 5", "Entre 6", "Entre 7",
                                   "Entre 8", "Sali"}));
}

TEST_F(Sesion, ConfiguracionRegional)
{
    const TInicializacionFacturaElectronicaAR& s = CrearSesion();
    EXPECT_TRUE(s.NavegacionEnter());
    EXPECT_EQ(s.ProcesoLlamador(), QLatin1Char(' '));
    // A QLocale built without arguments is the application's default, so these two lines check
    // process-wide state and not a member of the session.
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    EXPECT_EQ(QLocale().groupSeparator(), QStringLiteral(","));
    EXPECT_EQ(TInicializacion::NombreMes(1), QStringLiteral("Enero"));
    EXPECT_EQ(TInicializacion::NombreMes(9), QStringLiteral("Septiembre"));
    // A month outside the year gives an empty name, not an error.
    EXPECT_EQ(TInicializacion::NombreMes(13), QString());
    EXPECT_EQ(TInicializacion::FechaLarga(QDate(2026, 3, 18)), QStringLiteral("miércoles de Marzo de 2026"));
    // Day and month are padded to two digits: 8 March becomes 08/03.
    EXPECT_EQ(QDate(2026, 3, 8).toString(TInicializacion::FormatoFechaCorta()), QStringLiteral("08/03/2026"));
}

// The stored number is reduced to two codes: 10, 15 and 19 give 0, while their neighbours 9 and
// 20, and also 0, give 1. One session serves all the values, so the setting is read at each call
// and not cached.
TEST_F(Sesion, CodigoPaisDelValorDeLaInstalacion)
{
    TInicializacionFacturaElectronicaAR& s = CrearSesion();
    const struct {
        const char* valor;
        int codigo;
    } casos[] = {{"10", 0}, {"19", 0}, {"15", 0}, {"9", 1}, {"20", 1}, {"0", 1}};
    for (const auto& c : casos) {
        platform::SettingsStore::Instancia().writeString(platform::Raiz::Maquina, kInstalacion, QStringLiteral("Pais"),
                                                         QString::fromLatin1(c.valor));
        EXPECT_EQ(s.CodigoPais(), c.codigo) << c.valor;
    }
    // An empty or non-numeric value throws instead of falling back to one of the two codes.
    for (const QString& malo : {QString(), QStringLiteral("AR")}) {
        platform::SettingsStore::Instancia().writeString(platform::Raiz::Maquina, kInstalacion, QStringLiteral("Pais"),
                                                         malo);
        EXPECT_THROW(s.CodigoPais(), infra::Exception);
    }
}

TEST_F(Sesion, UsuarioQueNoEsLaCuentaNoIngresa)
{
    // Only the user differs from the demo account. The line is replaced before Ingresar reads it,
    // and ingresar() is avoided because it expects the logon to succeed.
    session::LineaComandos::Establecer({QStringLiteral("p"), QStringLiteral("-"), QStringLiteral("-"),
                                        QStringLiteral("otra-cuenta"), demo_.empresa, QStringLiteral("2949")});
    TInicializacionFacturaElectronicaAR& s = CrearSesion();
    QString mensaje;
    EXPECT_FALSE(s.Logueo().Ingresar(1, QString(), mensaje));
    EXPECT_EQ(mensaje, QStringLiteral("No posee acceso al proceso."));
    EXPECT_EQ(s.Logueo().Servidor(), nullptr);
}

TEST_F(Sesion, ElArchivoDeInstalacionLegibleParaOtrosSeRechaza)
{
    // setPermissions replaces the whole set, so the owner keeps reading and writing and the one
    // addition is reading by others. That alone makes the logon fail, and the reason reaches the
    // caller in the message, between the parentheses.
    ASSERT_TRUE(
        QFile::setPermissions(demo_.archivoInstalacion, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    TInicializacionFacturaElectronicaAR& s = CrearSesion();
    QString mensaje;
    EXPECT_FALSE(s.Logueo().Ingresar(1, QString(), mensaje));
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("Se detectó una anomalía en la conexión con el Servidor! (")));
    EXPECT_TRUE(mensaje.contains(QStringLiteral("no debe ser accesible por otros usuarios")));
}

TEST(FearAcceso, ProtegeElTextoDeLaEntradaEstandar)
{
    QTemporaryDir dir;
    const QString clave = dir.filePath(QStringLiteral("k.bin"));
    EXPECT_EQ(QProcess::execute(QStringLiteral(FEAR_ACCESO), {QStringLiteral("clave"), clave}), 0);
    // A second run on the same path must fail: a new key written over the old one would leave text
    // protected earlier unreadable.
    EXPECT_NE(QProcess::execute(QStringLiteral(FEAR_ACCESO), {QStringLiteral("clave"), clave}), 0);
    QProcess p;
    p.start(QStringLiteral(FEAR_ACCESO), {QStringLiteral("proteger"), clave});
    ASSERT_TRUE(p.waitForStarted());
    p.write("Password=ñ;x\n");
    // Closing the channel gives the program its end of input; without it, a program reading to the
    // end would keep waiting.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0);
    const QString hex = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    // The round trip returns the text without the newline that was sent after it, and with the
    // accented letter and the semicolon intact.
    EXPECT_EQ(platform::Descifrar(platform::DecodificarHex(hex), clave), QStringLiteral("Password=ñ;x"));
}

}  // namespace
