/*
 * Checks how TNvApplication works out the shared data folders, the Windows-style user name and the
 * names of the running program, and how CambiarExtension swaps an extension. The folder cases run
 * inside an EntornoAislado and steer the result through FEAR_COMMON_DATA_DIR or the "Common
 * AppData" setting. The folder functions create what they return, so the cases check the disk as
 * well as the text; an empty string means there is no usable folder.
 */
#include "log/NvApplication.h"
#include "platform/SettingsStore.h"
#include "support/Entorno.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using logfile::TNvApplication;
using platform::Raiz;

namespace {

const QString kShellFolders =
    QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");

// Call it after EntornoAislado has been created, as the cases here do. The ASSERT needs a void
// function and, when it fails, leaves only this helper; the calling test goes on.
void fijarCommonAppData(const QString& valor)
{
    ASSERT_TRUE(platform::SettingsStore::Instancia().writeString(Raiz::Maquina, kShellFolders,
                                                                 QStringLiteral("Common AppData"), valor));
}

// An environment variable set for one test.
class Variable {
public:
    // The pointer is kept, not the text, so pass a string literal or something that outlives the
    // object. The destructor unsets the variable instead of putting back an earlier value, so use
    // a name nothing else relies on.
    Variable(const char* nombre, const QString& valor) : nombre_(nombre) { qputenv(nombre_, valor.toUtf8()); }
    ~Variable() { qunsetenv(nombre_); }

private:
    const char* nombre_;
};

TEST(DirectorioComun, CreatesTheFolderUnderTheMachineBase)
{
    testsupport::EntornoAislado env;
    const QString norvel = env.commonDataDir() + QStringLiteral("/Norvel/");
    // An empty subfolder gives the base itself. Backslashes become slashes and the result ends in
    // exactly one slash, so "BRISA\Wrk\" gives "BRISA/Wrk/".
    const struct {
        QString subcarpeta;
        QString esperado;
    } casos[] = {
        {QString(), norvel},
        {QStringLiteral("Logs"), norvel + QStringLiteral("Logs/")},
        {QStringLiteral("BRISA\\Wrk\\"), norvel + QStringLiteral("BRISA/Wrk/")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.subcarpeta.toStdString());
        EXPECT_EQ(TNvApplication::DirectorioComun(c.subcarpeta), c.esperado);
        EXPECT_TRUE(QFileInfo(c.esperado).isDir());
    }
}

TEST(DirectorioComun, IsEmptyWhenTheFolderCannotBeCreated)
{
    testsupport::EntornoAislado env;
    QTemporaryFile archivo;
    ASSERT_TRUE(archivo.open());
    // A path below a plain file cannot become a folder. Both functions fail here, because without
    // a "Common AppData" value the second one uses the same base.
    qputenv("FEAR_COMMON_DATA_DIR", (archivo.fileName() + QStringLiteral("/comun")).toUtf8());
    EXPECT_EQ(TNvApplication::DirectorioComun(QStringLiteral("Logs")), QString());
    EXPECT_EQ(TNvApplication::DirectorioDatosComunes(QStringLiteral("BRISA")), QString());
}

TEST(DirectorioDatosComunes, WithoutTheValueUsesTheMachineBase)
{
    testsupport::EntornoAislado env;
    const QString esperado = env.commonDataDir() + QStringLiteral("/Norvel/BRISA/");
    EXPECT_EQ(TNvApplication::DirectorioDatosComunes(QStringLiteral("BRISA")), esperado);
    EXPECT_TRUE(QFileInfo(esperado).isDir());
}

// The value is written as on Windows, with the variable name between percent signs, and "Norvel"
// and the subfolder are added after the expansion.
TEST(DirectorioDatosComunes, ExpandsTheFirstVariableOfTheValue)
{
    testsupport::EntornoAislado env;
    const QString base = env.raiz() + QStringLiteral("/perfiles");
    Variable perfil("FEAR_PRUEBA_PERFIL", base);

    fijarCommonAppData(QStringLiteral("%FEAR_PRUEBA_PERFIL%/Datos de programa"));
    EXPECT_EQ(TNvApplication::DirectorioDatosComunes(QStringLiteral("BRISA\\Wrk")),
              base + QStringLiteral("/Datos de programa/Norvel/BRISA/Wrk/"));

    // Only the first reference is replaced.
    fijarCommonAppData(QStringLiteral("%FEAR_PRUEBA_PERFIL%/%FEAR_PRUEBA_PERFIL%"));
    // The second reference stays as literal text and becomes a folder name, which the file system
    // accepts.
    const QString esperado = base + QStringLiteral("/%FEAR_PRUEBA_PERFIL%/Norvel/BRISA/");
    EXPECT_EQ(TNvApplication::DirectorioDatosComunes(QStringLiteral("BRISA")), esperado);
    EXPECT_TRUE(QFileInfo(esperado).isDir());
}

// An unknown variable must give an empty result, not a folder with the percent signs in its name.
TEST(DirectorioDatosComunes, AnUnsetVariableGivesNothing)
{
    testsupport::EntornoAislado env;
    fijarCommonAppData(QStringLiteral("%FEAR_PRUEBA_NO_DEFINIDA%"));
    EXPECT_EQ(TNvApplication::DirectorioDatosComunes(QStringLiteral("BRISA")), QString());
}

TEST(DirectorioDatosComunes, ReplacesReservedCharactersOfTheSubfolderOnly)
{
    testsupport::EntornoAislado env;
    // The base holds reserved characters on purpose and must come back unchanged, since it is the
    // configured path.
    const QString base = env.raiz() + QStringLiteral("/a*b|c");
    fijarCommonAppData(base);
    const QString esperado = base + QStringLiteral("/Norvel/K-1-2-3-4-5-6-7/");
    // Each of the seven characters / * ? " < > | becomes a hyphen, hence "K-1-2-3-4-5-6-7". A
    // slash is replaced here, while a backslash separates folders, as "BRISA\Wrk" shows above.
    EXPECT_EQ(TNvApplication::DirectorioDatosComunes(QStringLiteral("K/1*2?3\"4<5>6|7")), esperado);
    EXPECT_TRUE(QFileInfo(esperado).isDir());
}

TEST(TNvApplication, WindowsUserIsHostBackslashLoginInUpperCase)
{
    const QString usuario = TNvApplication::UsuarioWindows();
    const QString host = QSysInfo::machineHostName().toUpper();
    ASSERT_TRUE(usuario.startsWith(host + QLatin1Char('\\'))) << usuario.toStdString();
    // The extra 1 skips the backslash. The checks below then require a login that is not empty, is
    // in upper case and has no second backslash.
    const QString login = usuario.mid(host.size() + 1);
    EXPECT_FALSE(login.isEmpty());
    EXPECT_EQ(login, login.toUpper());
    EXPECT_FALSE(login.contains(QLatin1Char('\\')));
    EXPECT_EQ(TNvApplication::VersionWindows(), 13);
}

TEST(TNvApplication, ExecutableNamesComeFromTheRunningProgram)
{
    // These are tied to the name of the test binary, so renaming that target breaks both lines.
    EXPECT_EQ(TNvApplication::NombreEjecutable(), QStringLiteral("log_tests"));
    EXPECT_EQ(TNvApplication::NombrePrograma(), QStringLiteral("log_tests"));
    EXPECT_TRUE(QFileInfo(TNvApplication::RutaEjecutable()).isExecutable());
}

TEST(CambiarExtension, ReplacesOnlyTheFileExtension)
{
    // The extension starts at the last dot of the file name, not of the path: the dot in
    // "/opt/v1.2" is left alone and ".log" is appended. Of "a.b.log" only ".log" changes, and an
    // empty extension removes the dot too.
    const struct {
        const char* ruta;
        const char* extension;
        const char* esperado;
    } casos[] = {
        {"/opt/brisa/FacturaElectronicaAR.exe", ".log", "/opt/brisa/FacturaElectronicaAR.log"},
        {"/opt/v1.2/FacturaElectronicaAR", ".log", "/opt/v1.2/FacturaElectronicaAR.log"},
        {"/var/log/a.b.log", ".bak", "/var/log/a.b.bak"},
        {"programa.exe", "", "programa"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(logfile::CambiarExtension(QString::fromUtf8(c.ruta), QString::fromUtf8(c.extension)),
                  QString::fromUtf8(c.esperado));
}

}  // namespace
