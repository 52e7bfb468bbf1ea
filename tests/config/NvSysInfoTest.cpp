/*
 * Checks how a client's configuration is put together from the settings store, the per-user ini
 * file and the ini file of its configuration directory. The fixture gives the tests an isolated
 * environment and helpers that fill these sources; a test registers a key, adjusts the sources and
 * then runs the lookup, which reads whatever is there at that moment. GetClient reports a failure
 * as a line in its result, whereas ObtenerCliente turns it into an exception. The last two tests
 * need no fixture, as they depend on environment variables or on plain text alone.
 */
#include "config/NvSysInfoGW.h"

#include "infra/Excepciones.h"
#include "log/IniText.h"
#include "log/NvApplication.h"
#include "platform/CifradoCadenas.h"
#include "platform/SettingsStore.h"
#include "support/Entorno.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <gtest/gtest.h>

using config::TNvSysInfo;
using config::TNvSysInfoGateWay;
using config::TSysClient;
using platform::Raiz;
using platform::SettingsStore;

namespace {

// Both branches end in a backslash so that a key name can be appended directly.
const QString kLlaves = QStringLiteral("\\Software\\Norvel\\Brisa2000\\Llaves\\");
const QString kVelta = QStringLiteral("\\Software\\Norvel\\Velta\\");

// A failed assertion here leaves just this helper; the calling test is marked as failed but goes
// on.
void escribir(const QString& clave, const QString& nombre, const QString& valor)
{
    ASSERT_TRUE(SettingsStore::Instancia().writeString(Raiz::Maquina, clave, nombre, valor));
}

// Drops the domain part of the account: "DOM\ana" gives "ana". Without a backslash the search
// returns -1, the start becomes 0 and the whole name is kept.
QString usuario()
{
    const QString cuenta = logfile::TNvApplication::UsuarioWindows();
    return cuenta.mid(cuenta.lastIndexOf(QLatin1Char('\\')) + 1);
}

class SysInfo : public ::testing::Test {
protected:
    // A key registered on this client, with its configuration directory holding BRISA.INI.
    void registrar(const QString& clave, const QString& plataforma)
    {
        const QString rama = kLlaves + clave;
        // This value makes the key count as registered. The rejection test overwrites it with NO
        // and the same branch is refused.
        escribir(rama, QStringLiteral("Cliente"), QStringLiteral("presente"));
        escribir(rama, QStringLiteral("Categoria"), QStringLiteral("C1"));
        escribir(rama, QStringLiteral("ClientVersion"), QStringLiteral("8.80.101"));
        // Stored without a final slash, as is SystemDir below, so that tests can see the lookup
        // add it.
        escribir(rama, QStringLiteral("DirComunes"), entorno.raiz() + QStringLiteral("/comunes"));
        escribir(rama, QStringLiteral("ConfigDir"), configDir());
        escribir(rama, QStringLiteral("Description"), QStringLiteral("Empresa de prueba"));
        escribir(rama, QStringLiteral("PlataformaCliente"), plataforma);
        escribir(rama, QStringLiteral("SystemDir"), QStringLiteral("<S>/opt/brisa"));
        escribir(rama, QStringLiteral("TipoSistema"), QStringLiteral("1"));
        // Creates the directory but no ini file in it. A test that does not call brisaIni
        // therefore gets the connection string built from defaults.
        QDir().mkpath(configDir());
    }
    QString configDir() const { return entorno.raiz() + QStringLiteral("/config/"); }
    void brisaIni(const QString& texto)
    {
        // Repeated here because the dictionary string test writes the file without registering a
        // key first.
        QDir().mkpath(configDir());
        ASSERT_TRUE(logfile::writeTextFile(configDir() + QStringLiteral("BRISA.INI"), texto));
    }

    // A protected password under a fresh installation key file.
    QString proteger(const QString& clave)
    {
        // The key file is made on the first call and reused by later ones in the same test, so the
        // passwords they protect share one key. Its path goes into the store, where the code under
        // test can find it.
        const QString archivo = entorno.raiz() + QStringLiteral("/clave.key");
        if (!QFileInfo::exists(archivo))
            platform::CrearArchivoClave(archivo);
        escribir(QStringLiteral("\\Software\\Norvel\\Brisa2000\\Instalacion"), QStringLiteral("ArchivoClave"), archivo);
        return platform::Proteger(clave, archivo);
    }

    // Returns the names in list order, which the tests compare by position. For a line with no
    // equals sign, indexOf gives -1 and left then returns the whole line.
    static QStringList nombres(const TSysClient& c)
    {
        QStringList n;
        for (const QString& l : c.Lineas())
            n << l.left(l.indexOf(QLatin1Char('=')));
        return n;
    }

    // Google Test builds a new fixture object for each test, so store entries and files made
    // through this member start afresh every time.
    testsupport::EntornoAislado entorno;
};

TEST_F(SysInfo, PlatformTwoIsBrisaSqlWithItsWorkingFolderUnderTheCommonData)
{
    registrar(QStringLiteral("EMP1"), QStringLiteral("2"));
    brisaIni(QStringLiteral("[DataBase]\r\nServerName=srv\\inst\r\nUserName=sa\r\nPassword=%1\r\n"
                            "DataBaseName=DICC\r\nWindowsMode=0\r\n")
                 .arg(proteger(QStringLiteral("s3creta"))));

    const auto cliente = TNvSysInfoGateWay::ObtenerCliente(QStringLiteral("EMP1"));

    // The folder is derived from the common data directory and the key, since no working folder
    // was stored. The lookup also creates it.
    const QString trabajo = entorno.commonDataDir() + QStringLiteral("/Norvel/EMP1/Wrk/");
    EXPECT_EQ(cliente->Valor(QStringLiteral("PlataformaCliente")), QStringLiteral("BRISASQL"));
    EXPECT_EQ(cliente->WorkingDir(), trabajo);
    EXPECT_TRUE(QFileInfo(trabajo).isDir());
    // The raw value keeps its text marker and just gains the final slash; the marker is removed by
    // the SystemDir accessor.
    EXPECT_EQ(cliente->Valor(QStringLiteral("SystemDir")), QStringLiteral("<S>/opt/brisa/"));
    EXPECT_EQ(cliente->SystemDir(), QStringLiteral("/opt/brisa/"));
    EXPECT_EQ(cliente->Valor(QStringLiteral("ConfigDir")), configDir());
    EXPECT_EQ(cliente->Valor(QStringLiteral("DirComunes")), entorno.raiz() + QStringLiteral("/comunes/"));
    // WindowsMode=0 selects the login by user and password, and the protected password appears
    // here in its decoded form.
    EXPECT_EQ(cliente->Valor(QStringLiteral("DictionaryCnxnStr")),
              QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=DICC;"
                             "User ID=sa;Password=s3creta;Data Source= srv\\inst;"));
    EXPECT_TRUE(cliente->SysInfoException().isEmpty());

    // The names in their order, the fourteen per-user keys of the new CurrentUser.Ini between.
    const QStringList orden = nombres(*cliente);
    // Ten fixed names, fourteen per-user keys and the connection string make 25. The check must
    // stop the test because positions are used below.
    ASSERT_EQ(orden.size(), 10 + 14 + 1);
    // The outer parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces. CountryCustomization is listed although nothing stored it.
    EXPECT_EQ(orden.mid(0, 10),
              (QStringList{"Categoria", "ClientVersion", "DirComunes", "ConfigDir", "CountryCustomization",
                           "Description", "PlataformaCliente", "SystemDir", "TipoSistema", "WorkingDir"}));
    EXPECT_EQ(orden[10], QStringLiteral("UltimoAccesoEmpresa"));
    EXPECT_EQ(orden.last(), QStringLiteral("DictionaryCnxnStr"));
    EXPECT_EQ(cliente->Valor(QStringLiteral("IconSize")), QStringLiteral("0"));
    EXPECT_EQ(cliente->Valor(QStringLiteral("FechaUltimoChequeoAnuncios")), QStringLiteral("0"));
    EXPECT_TRUE(cliente->Existe(QStringLiteral("MenuEx")));
    // Counts the per-user lines with nothing after the equals sign. Of the fourteen, IconSize and
    // FechaUltimoChequeoAnuncios start at 0, which leaves 12.
    int vacios = 0;
    for (const QString& l : cliente->Lineas().mid(10, 14))
        vacios += l.endsWith(QLatin1Char('='));
    EXPECT_EQ(vacios, 12);
    EXPECT_TRUE(QFileInfo::exists(entorno.commonDataDir() + QStringLiteral("/Norvel/") + usuario() +
                                  QStringLiteral("/CurrentUser.Ini")));
}

// The program's own settings live in the installation's branch, outside its client configuration.
TEST_F(SysInfo, AnInstallationSettingIsReadFromItsOwnBranch)
{
    registrar(QStringLiteral("EMP1"), QStringLiteral("2"));
    registrar(QStringLiteral("EMP2"), QStringLiteral("2"));
    const QString nombre = QStringLiteral("MonedaExtranjeraAfip");
    EXPECT_EQ(TNvSysInfo::ParametroInstalacion(QStringLiteral("EMP1"), nombre), QString());
    // Read once before and once after this write, so an absent setting is seen as an empty string
    // and no earlier answer may be kept. The second key shows that the value belongs to one
    // branch.
    escribir(kLlaves + QStringLiteral("EMP1"), nombre, QStringLiteral("060"));
    EXPECT_EQ(TNvSysInfo::ParametroInstalacion(QStringLiteral("EMP1"), nombre), QStringLiteral("060"));
    EXPECT_EQ(TNvSysInfo::ParametroInstalacion(QStringLiteral("EMP2"), nombre), QString());
    EXPECT_FALSE(TNvSysInfoGateWay::ObtenerCliente(QStringLiteral("EMP1"))->Existe(nombre));
}

TEST_F(SysInfo, OtherPlatformsAreVeltaAndAnExistingUserFileOverridesInPlace)
{
    registrar(QStringLiteral("EMP2"), QStringLiteral("1"));
    const QString dir = logfile::TNvApplication::DirectorioComun(usuario());
    // Has to exist before the lookup, which would otherwise create the file with its fourteen
    // keys. The section is written in lower case to show that it still matches EMP2.
    logfile::writeTextFile(dir + QStringLiteral("CurrentUser.Ini"),
                           QStringLiteral("[Otra]\r\nX=1\r\n[emp2]\r\nDescription=Mía\r\nMenuEx=abc\r\n"));

    const auto cliente = TNvSysInfoGateWay::ObtenerCliente(QStringLiteral("EMP2"));

    EXPECT_EQ(cliente->Valor(QStringLiteral("PlataformaCliente")), QStringLiteral("VELTA"));
    EXPECT_EQ(cliente->Valor(QStringLiteral("Description")), QStringLiteral("Mía"));
    // The user's value replaces the stored one at its old position, after the five names that
    // precede it, instead of being added at the end.
    EXPECT_EQ(nombres(*cliente).indexOf(QStringLiteral("Description")), 5);
    EXPECT_EQ(cliente->Valor(QStringLiteral("MenuEx")), QStringLiteral("abc"));
    // Keys from other sections of the user's file must not leak into the client.
    EXPECT_FALSE(cliente->Existe(QStringLiteral("X")));
    EXPECT_FALSE(cliente->Existe(QStringLiteral("IconSize")));  // an existing file is not completed
    // No BRISA.INI: every part is missing, the server is the local one.
    EXPECT_EQ(cliente->Valor(QStringLiteral("DictionaryCnxnStr")),
              QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;Data Source= (Local);"));
}

TEST_F(SysInfo, UnregisteredKeysAreRejected)
{
    registrar(QStringLiteral("AUSENTE"), QStringLiteral("2"));
    // One key has a full branch but is marked as not present, the other has no branch at all. Both
    // must give the same message.
    escribir(kLlaves + QStringLiteral("AUSENTE"), QStringLiteral("Cliente"), QStringLiteral("NO"));
    for (const QString& clave : {QStringLiteral("AUSENTE"), QStringLiteral("NUNCA")}) {
        // GetClient does not throw for a rejected key: its text holds a single line, named
        // SysInfoException, in place of the configuration.
        const TSysClient lista(TNvSysInfo::GetClient(clave, usuario(), false));
        EXPECT_EQ(lista.Lineas(),
                  QStringList{QStringLiteral("SysInfoException=No existe información para la llave ") + clave});
        try {
            TNvSysInfoGateWay::ObtenerCliente(clave);
            ADD_FAILURE() << "accepted " << clave.toStdString();
        } catch (const infra::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("No existe información para la llave ") + clave);
        }
    }
}

TEST_F(SysInfo, AnErrorInsideTheLookupIsReportedWithTheKey)
{
    registrar(QStringLiteral("EMP3"), QStringLiteral("2"));
    // A plain file where the user's folder should be: CurrentUser.Ini cannot be made.
    QFile bloqueo(entorno.commonDataDir() + QStringLiteral("/Norvel/") + usuario());
    // Opening a file does not create its parent folders, so the directory has to be there before
    // the blocking file is opened.
    QDir().mkpath(entorno.commonDataDir() + QStringLiteral("/Norvel"));
    ASSERT_TRUE(bloqueo.open(QIODevice::WriteOnly));
    bloqueo.close();

    const TSysClient lista(TNvSysInfo::GetClient(QStringLiteral("EMP3"), usuario(), false));
    ASSERT_EQ(lista.Lineas().size(), 1);
    // The detail between the parentheses depends on the underlying error, so only the fixed
    // opening and the closing parenthesis are compared.
    EXPECT_TRUE(
        lista.SysInfoException().startsWith(QStringLiteral("Error en llave EMP3. GetClient, con el detalle : (")))
        << lista.SysInfoException().toStdString();
    EXPECT_TRUE(lista.SysInfoException().endsWith(QLatin1Char(')')));
    EXPECT_THROW(TNvSysInfoGateWay::ObtenerCliente(QStringLiteral("EMP3")), infra::Exception);
}

TEST_F(SysInfo, ApplicationServerPlatformTakesItsBranchAndDefaultsTheWorkingFolder)
{
    // This platform value makes the lookup read a second branch as well, whose Description
    // replaces the one registered here.
    registrar(QStringLiteral("VEL"), QStringLiteral("3"));
    const QString rama = kVelta + QStringLiteral("VEL");
    escribir(rama, QStringLiteral("ServerName"), QStringLiteral("appsrv"));
    escribir(rama, QStringLiteral("Description"), QStringLiteral("Servidor"));
    escribir(rama + QStringLiteral("\\ExpOptions\\1"), QStringLiteral("COM_Classname"), QStringLiteral("Exp.Pdf"));
    escribir(rama + QStringLiteral("\\ExpOptions\\1"), QStringLiteral("Description"), QStringLiteral("Archivo PDF"));
    escribir(rama + QStringLiteral("\\ExpOptions\\1"), QStringLiteral("Name"), QStringLiteral("PDF"));
    // Names a server on purpose, to show that the file is not consulted: the connection string
    // below is present but empty.
    brisaIni(QStringLiteral("[DataBase]\r\nServerName=no-se-usa\r\n"));

    const auto cliente = TNvSysInfoGateWay::ObtenerCliente(QStringLiteral("VEL"));

    EXPECT_EQ(cliente->Valor(QStringLiteral("PlataformaCliente")), QStringLiteral("VELTA"));
    EXPECT_EQ(cliente->Valor(QStringLiteral("ServerName")), QStringLiteral("appsrv"));
    EXPECT_EQ(cliente->Valor(QStringLiteral("Description")), QStringLiteral("Servidor"));
    // The three values are joined by commas and the one containing a space is quoted. The store's
    // entry 1 comes out as number 0.
    EXPECT_EQ(cliente->Valor(QStringLiteral("ExpOption0")), QStringLiteral("Exp.Pdf,\"Archivo PDF\",PDF"));
    EXPECT_EQ(cliente->WorkingDir(), QStringLiteral("/opt/brisa/Wrk/"));
    // The default is the system folder plus Wrk, and it is also written back to the store, with
    // the text marker that the accessor removes.
    EXPECT_EQ(SettingsStore::Instancia().readString(Raiz::Maquina, rama, QStringLiteral("WorkingDir")),
              QStringLiteral("<S>/opt/brisa/Wrk/"));
    EXPECT_TRUE(cliente->Existe(QStringLiteral("DictionaryCnxnStr")));
    EXPECT_TRUE(cliente->Valor(QStringLiteral("DictionaryCnxnStr")).isEmpty());
    const QStringList orden = nombres(*cliente);
    // Names from the second branch follow those of the client's own branch.
    EXPECT_LT(orden.indexOf(QStringLiteral("TipoSistema")), orden.indexOf(QStringLiteral("AdminApp")));
}

TEST_F(SysInfo, DictionaryStringFromBrisaIni)
{
    const QString clave = proteger(QStringLiteral("pw"));
    // The cases cover the choices made for the string. Integrated security leaves out user and
    // password even when both are given, an empty server becomes the local one, and an empty user
    // drops the credentials. A password that cannot be recovered empties the whole string instead
    // of leaving a partial one.
    struct Caso {
        QString ini;
        QString esperada;
    } casos[] = {
        {QStringLiteral("ServerName=S\nUserName=u\nPassword=%1\nWindowsMode=1\nDataBaseName=D").arg(clave),
         QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=D;Integrated "
                        "Security=SSPI;Data Source= S;")},
        {QStringLiteral("ServerName=\nUserName=u\nPassword=%1").arg(clave),
         QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=u;Password=pw;Data Source= (Local);")},
        {QStringLiteral("ServerName=S\nUserName=\nPassword="),
         QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;Data Source= S;")},
        // A password that was not protected with this installation's key.
        {QStringLiteral("ServerName=S\nUserName=u\nPassword=00112233445566778899AABBCCDDEEFF00112233445566778899"),
         QString()},
    };
    for (const Caso& c : casos) {
        // Replaces the file on each pass, so no setting carries over from the previous case.
        brisaIni(QStringLiteral("[DataBase]\n") + c.ini + QLatin1Char('\n'));
        EXPECT_EQ(TNvSysInfo::CadenaDiccionario(configDir()), c.esperada) << c.ini.toStdString();
    }
}

TEST_F(SysInfo, CommonAppDataExpandsItsVariable)
{
    registrar(QStringLiteral("EMP4"), QStringLiteral("2"));
    const QString base = entorno.raiz() + QStringLiteral("/todos");
    // The variable must be set while the lookup runs, since the stored path is expanded at that
    // point. It is removed right after so that other tests do not see it.
    qputenv("FEAR_PRUEBA_PERFIL", base.toUtf8());
    escribir(QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"),
             QStringLiteral("Common AppData"), QStringLiteral("%FEAR_PRUEBA_PERFIL%/Datos"));

    const auto cliente = TNvSysInfoGateWay::ObtenerCliente(QStringLiteral("EMP4"));
    qunsetenv("FEAR_PRUEBA_PERFIL");

    EXPECT_EQ(cliente->WorkingDir(), base + QStringLiteral("/Datos/Norvel/EMP4/Wrk/"));
    EXPECT_TRUE(QFileInfo(cliente->WorkingDir()).isDir());
}

TEST_F(SysInfo, ServiceTimeOutsDefaultToThirtyAndKeepTheirMarkersOutOfTheFile)
{
    // Loads the file into static values that the getters return, and writes the defaults when the
    // file is missing. It has to be called again after the file changes.
    TNvSysInfo::LeerTiemposServicio();
    EXPECT_EQ(TNvSysInfo::ConnTimeOut(), 30);
    EXPECT_EQ(TNvSysInfo::CommandTimeOut(), 30);
    const QString ruta = TNvSysInfo::ArchivoServicios();
    EXPECT_EQ(ruta, entorno.commonDataDir() + QStringLiteral("/Norvel/Services.Ini"));
    EXPECT_EQ(logfile::readTextFile(ruta),
              QStringLiteral("[SysInfoService]\r\nConnTimeOut=30\r\nCommandTimeOut=30\r\n"));

    // The marker is ignored when the number is read. 45 is accepted and its line stays as written,
    // marker included; -1 is refused, so 30 is used and that line is rewritten without a marker.
    logfile::writeTextFile(ruta, QStringLiteral("[SysInfoService]\r\nConnTimeOut=<N>45\r\nCommandTimeOut=<N>-1\r\n"));
    TNvSysInfo::LeerTiemposServicio();
    EXPECT_EQ(TNvSysInfo::ConnTimeOut(), 45);
    EXPECT_EQ(TNvSysInfo::CommandTimeOut(), 30);
    EXPECT_EQ(logfile::readTextFile(ruta),
              QStringLiteral("[SysInfoService]\r\nConnTimeOut=<N>45\r\nCommandTimeOut=30\r\n"));
    EXPECT_EQ(TNvSysInfo::QuitarMarcas(QStringLiteral("<S>a<B>b<N>c")), QStringLiteral("abc"));
}

TEST(SysInfoTerminal, SessionNameMarksARemoteTerminal)
{
    // Environment variables belong to the whole process, so the previous values are kept here and
    // put back after the loop.
    const QByteArray oldSesion = qgetenv("SESSIONNAME"), oldEstacion = qgetenv("WINSTATIONNAME");
    const QString equipo = QSysInfo::machineHostName().toUpper();
    // SESSIONNAME decides when it has a value, so Console wins over a remote name in
    // WINSTATIONNAME, which is consulted only when the first is empty. The console name matches in
    // any case. A remote session adds its name in braces to the upper-case host name.
    struct Caso {
        const char* sesion;
        const char* estacion;
        QString esperado;
    } casos[] = {
        {"", "", equipo},
        {"Console", "RDP-Tcp#9", equipo},
        {"RDP-Tcp#3", "", equipo + QStringLiteral("{RDP-Tcp#3}")},
        {"", "ICA-tcp#1", equipo + QStringLiteral("{ICA-tcp#1}")},
        {"", "console", equipo},
    };
    for (const Caso& c : casos) {
        qputenv("SESSIONNAME", c.sesion);
        qputenv("WINSTATIONNAME", c.estacion);
        EXPECT_EQ(TNvSysInfo::IdentificadorTerminal(), c.esperado) << c.sesion << "/" << c.estacion;
    }
    qputenv("SESSIONNAME", oldSesion);
    qputenv("WINSTATIONNAME", oldEstacion);
}

TEST(SysClient, ParsesLinesAndStripsTheTextMarker)
{
    // Mixes both kinds of line end and has a blank line, which is dropped, leaving four. The
    // marker is removed at either end of a value, an empty value still counts as present, and
    // names match without regard to case.
    const TSysClient c(QStringLiteral("SystemDir=<S>/a/<S>\r\nWorkingDir=<S>/w/\nVacio=\r\n\r\nsysinfoexception=mal"));
    EXPECT_EQ(c.Lineas().size(), 4);
    EXPECT_EQ(c.SystemDir(), QStringLiteral("/a/"));
    EXPECT_EQ(c.WorkingDir(), QStringLiteral("/w/"));
    EXPECT_TRUE(c.Existe(QStringLiteral("Vacio")));
    EXPECT_FALSE(c.Existe(QStringLiteral("Otro")));
    EXPECT_EQ(c.SysInfoException(), QStringLiteral("mal"));
}

}  // namespace
