/*
 * Sets up a demonstration installation inside one folder and can then point the running process at
 * it. PrepararDemo checks the options, creates the folders and the key file, protects the
 * connection strings with that key, and writes the configuration files and the settings; the Demo
 * it returns holds the resulting paths. AplicarEntorno is a separate step that takes this Demo.
 * Failures found here are thrown as ErrorInstalacion through fallar, and files written before a
 * failure stay on disk. The settings store has one root for the process, which PrepararDemo
 * changes just while it writes.
 */
#include "Instalacion.h"

#include "platform/CifradoCadenas.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace instalacion {

namespace {

using platform::Raiz;
using platform::SettingsStore;

// Ends in a backslash because the installation key is appended to it directly.
const QString kLlaves = QStringLiteral("\\Software\\Norvel\\Brisa2000\\Llaves\\");
const QString kInstalacion = QStringLiteral("\\Software\\Norvel\\Brisa2000\\Instalacion");
const QString kBiblioteca = QStringLiteral("libRaDavivaruriZaradOrEvezode.so");
const QString kConfiguracionBiblioteca = QStringLiteral("RaDavivaruriZaradOrEvezode.xml");

[[noreturn]] void fallar(const QString& texto) { throw ErrorInstalacion(texto.toStdString()); }

QString conBarra(const QString& dir) { return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'); }

// mkpath creates missing parents too and succeeds when the folder is there, so PrepararDemo can
// run again on the same folder. Without permissions given, the mode is left to the system.
void crearCarpeta(const QString& dir, QFile::Permissions permisos = {})
{
    if (!QDir().mkpath(dir))
        fallar(QStringLiteral("No fue posible crear la carpeta %1").arg(dir));
    if (permisos != QFile::Permissions{})
        QFile::setPermissions(dir, permisos);
}

// Written whole or not at all, with the given mode from the start.
void escribir(const QString& archivo, const QByteArray& datos, QFile::Permissions permisos)
{
    // QSaveFile writes to a temporary file and commit renames it over the target. The chain stops
    // at the first failing step; the temporary file is then discarded and an earlier target keeps
    // its content. The permissions are set before the data goes in.
    QSaveFile f(archivo);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(permisos) || f.write(datos) != datos.size() || !f.commit())
        fallar(QStringLiteral("No fue posible escribir %1").arg(archivo));
}

// In Unix terms 0600, and 0644 for the next one, which is built from this constant and so must
// come after it.
const QFile::Permissions kSoloDueno = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions kLectura = kSoloDueno | QFile::ReadGroup | QFile::ReadOther;

QString cuentaActual()
{
    // Goes by the effective user, whose rights the process runs with; the USER variable serves
    // when that user has no entry in the account database.
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString escaparXml(QString t)
{
    // The ampersand must be replaced first, or those of the other two entities would be escaped
    // again.
    t.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    t.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    t.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return t;
}

// An installation-file value must stay on its line.
QString valorIni(const QString& nombre, const QString& valor)
{
    // A line break inside a value would let its remainder be read as another entry or section of
    // the file.
    if (valor.contains(QLatin1Char('\n')) || valor.contains(QLatin1Char('\r')))
        fallar(QStringLiteral("El valor de %1 no puede ocupar más de una línea").arg(nombre));
    return nombre + QLatin1Char('=') + valor + QLatin1Char('\n');
}

// Writes the settings through the store, under `dir`, then gives the store its root back.
class RaizTemporal {
public:
    // Both members are worked out from the current root, so they must be initialized before
    // setRoot changes it. porDefecto_ notes that the store was on its standard path with no
    // variable set; the destructor then passes an empty root instead of fixing that path.
    explicit RaizTemporal(const QString& dir)
        : anterior_(QFileInfo(SettingsStore::filePath(Raiz::Maquina)).absolutePath()),
          porDefecto_(SettingsStore::filePath(Raiz::Maquina) == QLatin1String("/etc/norvel/machine.ini") &&
                      qEnvironmentVariableIsEmpty("FEAR_SETTINGS_DIR"))
    {
        SettingsStore::setRoot(dir);
    }
    // Runs also when escribirValor throws, so a failed setup does not leave the store on the demo
    // folder.
    ~RaizTemporal() { SettingsStore::setRoot(porDefecto_ ? QString() : anterior_); }

private:
    QString anterior_;
    bool porDefecto_;
};

void escribirValor(Raiz raiz, const QString& clave, const QString& nombre, const QString& valor)
{
    // A refused write stops the setup at once, with the name of the value in the message.
    if (!SettingsStore::Instancia().writeString(raiz, clave, nombre, valor))
        fallar(QStringLiteral("No fue posible escribir la configuración %1").arg(nombre));
}

}  // namespace

// Builds the library's XML settings as text, without touching the disk. Values are escaped on the
// way in, so an address with "&" between its parameters comes out with "&amp;". The environment
// and the two time limits are fixed; an empty argument gives an empty element.
QString ConfiguracionBiblioteca(const QString& urlWsaa, const QString& urlWsfe, const QString& autoridad,
                                const QString& certificado, const QString& clavePrivada)
{
    auto e = [](const char* nombre, const QString& valor) {
        return QStringLiteral("  <%1>%2</%1>\n").arg(QLatin1String(nombre), escaparXml(valor));
    };
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuracion>\n") +
           e("certificado", certificado) + e("clavePrivada", clavePrivada) + e("origen", QString()) +
           e("ambiente", QStringLiteral("homologacion")) + e("urlWsaa", urlWsaa) + e("urlWsfe", urlWsfe) +
           e("autoridadCertificante", autoridad) + e("segundosConexion", QStringLiteral("15")) +
           e("segundosTotal", QStringLiteral("60")) + QStringLiteral("</configuracion>\n");
}

Demo PrepararDemo(const OpcionesDemo& o)
{
    // These checks come before the first folder is created, so bad options leave nothing behind.
    if (o.carpeta.isEmpty() || o.baseSqlite.isEmpty())
        fallar(QStringLiteral("Indique la carpeta y la base de datos de la instalación"));
    if (!QFileInfo(o.baseSqlite).isFile())
        fallar(QStringLiteral("No existe la base de datos %1").arg(o.baseSqlite));
    const QString clave = o.clave.trimmed();
    const QString empresa = o.empresa.trimmed();
    // The key becomes a folder name in directorioTrabajo and the last part of a settings path, so
    // a slash or backslash in it would add a level to one of them. The company goes inside a
    // section heading, where "]" would close it early.
    if (clave.isEmpty() || empresa.isEmpty() || clave.contains(QRegularExpression(QStringLiteral("[\\\\/\\]\\[]"))) ||
        empresa.contains(QLatin1Char(']')))
        fallar(QStringLiteral("La llave y la empresa no pueden estar vacías ni contener barras o corchetes"));

    // Made absolute once; the paths below derive from it and stay valid if the working directory
    // changes later.
    const QString raiz = QDir(o.carpeta).absolutePath();
    crearCarpeta(raiz);
    Demo d;
    d.clave = clave;
    d.empresa = empresa;
    d.usuario = o.usuario.trimmed().isEmpty() ? cuentaActual() : o.usuario.trimmed();
    d.settingsDir = raiz + QStringLiteral("/settings");
    d.commonDataDir = raiz + QStringLiteral("/common");
    // This folder and the configuration one carry their final slash because file names are joined
    // to them by plain concatenation.
    d.directorioSistema = raiz + QStringLiteral("/Sistema/");
    d.directorioConfiguracion = raiz + QStringLiteral("/Config/");
    // What DirectorioDatosComunes(clave) + "Wrk/" gives once the common data folder is set.
    d.directorioTrabajo = d.commonDataDir + QStringLiteral("/Norvel/") + clave + QStringLiteral("/Wrk/");
    d.archivoInstalacion = raiz + QStringLiteral("/instalacion.ini");
    d.archivoClave = raiz + QStringLiteral("/clave.bin");
    for (const QString& dir :
         {d.settingsDir, d.commonDataDir, d.directorioSistema, d.directorioConfiguracion, d.directorioTrabajo})
        crearCarpeta(dir);

    // An existing key file is kept, because strings protected with it in an earlier run need the
    // same key. It has to exist before the calls to Proteger further down.
    if (!QFileInfo::exists(d.archivoClave)) {
        try {
            platform::CrearArchivoClave(d.archivoClave);
        } catch (const std::exception& e) {
            // Exceptions from the platform code are turned into ErrorInstalacion, here and around
            // Proteger, so the caller has one type to handle.
            fallar(QString::fromUtf8(e.what()));
        }
    }

    // The authorization library, seen from the system directory.
    if (!o.directorioBiblioteca.isEmpty()) {
        const QString origen = QDir(o.directorioBiblioteca).absoluteFilePath(kBiblioteca);
        if (!QFileInfo(origen).isFile())
            fallar(QStringLiteral("No se encontró %1").arg(origen));
        const QString enlace = d.directorioSistema + kBiblioteca;
        // QFile::link does not replace an existing file, so the link of an earlier run is removed
        // first. The result is not looked at: on a first run there is nothing to remove, and if
        // something stays in the way the link itself fails.
        QFile::remove(enlace);
        if (!QFile::link(origen, enlace))
            fallar(QStringLiteral("No fue posible enlazar %1").arg(enlace));
    }

    QString conexionEmpresa, conexionSistema;
    try {
        // The absolute path goes into the connection string, so the database is found from
        // whichever directory the file is later used.
        const QString base = QFileInfo(o.baseSqlite).absoluteFilePath();
        conexionEmpresa = platform::Proteger(QStringLiteral("Provider=SQLite;Data Source=") + base, d.archivoClave);
        // The demo has no system database of its own: the company file stands in.
        conexionSistema = platform::Proteger(QStringLiteral("Provider=SQLite;Data Source=") + base, d.archivoClave);
    } catch (const std::exception& e) {
        fallar(QString::fromUtf8(e.what()));
    }

    // Eight bytes are two 32-bit numbers, hence the count of 2, and become 16 hexadecimal digits.
    // They are drawn anew in each run, so repeating the setup changes the identification even
    // though the key file is kept.
    QByteArray nonce(8, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), 2);
    d.identificacion = QStringLiteral("BRISA-%1-%2").arg(clave.toUpper(), QString::fromLatin1(nonce.toHex().toUpper()));

    // An entry belongs to the heading above it, so the order of these pieces matters. The name
    // under Empresas is the same text as in the company's heading, which ties the user to that
    // section.
    const QString ini =
        QStringLiteral("; Installation file of the local access server (see tools/fear-acceso/README.md).\n") +
        QStringLiteral("[Instalacion]\n") + valorIni(QStringLiteral("Identificacion"), d.identificacion) +
        valorIni(QStringLiteral("Clave"), clave) + valorIni(QStringLiteral("DirectorioSistema"), d.directorioSistema) +
        valorIni(QStringLiteral("Pais"), o.pais) + valorIni(QStringLiteral("VersionServidor"), o.version) +
        valorIni(QStringLiteral("VersionEjecutables"), o.version) +
        valorIni(QStringLiteral("ArchivoClave"), d.archivoClave) +
        valorIni(QStringLiteral("ConexionSistema"), conexionSistema) + QStringLiteral("\n[Usuario ") + d.usuario +
        QStringLiteral("]\n") + valorIni(QStringLiteral("Nombre"), d.usuario) +
        valorIni(QStringLiteral("Empresas"), empresa) + valorIni(QStringLiteral("Procesos"), o.procesos) +
        QStringLiteral("\n[Empresa ") + empresa + QStringLiteral("]\n") +
        valorIni(QStringLiteral("Nombre"), o.nombreEmpresa) + valorIni(QStringLiteral("Conexion"), conexionEmpresa);
    // Readable by its owner alone; the file holds both protected connection strings and the path
    // of the key.
    escribir(d.archivoInstalacion, ini.toUtf8(), kSoloDueno);

    // The suite's own configuration file; its dictionary connection is not used by this program.
    const QString brisa = QStringLiteral("[DataBase]\r\nServerName=\r\nUserName=\r\nPassword=\r\nDataBaseName=\r\n"
                                         "WindowsMode=0\r\n");
    escribir(d.directorioConfiguracion + QStringLiteral("BRISA.INI"), brisa.toUtf8(), kLectura);

    // One filled service option is enough to write the library's file; the others then go in
    // empty.
    const bool conServicios = !(o.urlWsaa.isEmpty() && o.urlWsfe.isEmpty() && o.autoridad.isEmpty() &&
                                o.certificado.isEmpty() && o.clavePrivada.isEmpty());
    if (conServicios) {
        // An empty path stays empty, so an option that was not given is not turned into the path
        // of some folder.
        auto absoluta = [](const QString& f) { return f.isEmpty() ? f : QFileInfo(f).absoluteFilePath(); };
        escribir(d.directorioTrabajo + kConfiguracionBiblioteca,
                 ConfiguracionBiblioteca(o.urlWsaa, o.urlWsfe, absoluta(o.autoridad), absoluta(o.certificado),
                                         absoluta(o.clavePrivada))
                     .toUtf8(),
                 kSoloDueno);
    }

    {
        // The inner block ends the life of temporal, and with it the changed root, as soon as the
        // settings are written.
        RaizTemporal temporal(d.settingsDir);
        const QString llave = kLlaves + clave;
        // The folders here must be those created above, and the version is the one written to the
        // installation file.
        const QList<std::pair<QString, QString>> valores = {
            {QStringLiteral("Cliente"), QStringLiteral("PRESENTE")},
            {QStringLiteral("Categoria"), QStringLiteral("1")},
            {QStringLiteral("ClientVersion"), o.version},
            {QStringLiteral("DirComunes"), d.commonDataDir + QLatin1Char('/')},
            {QStringLiteral("ConfigDir"), d.directorioConfiguracion},
            {QStringLiteral("CountryCustomization"), QStringLiteral("ARG")},
            {QStringLiteral("Description"), QStringLiteral("Instalación de demostración")},
            {QStringLiteral("PlataformaCliente"), QStringLiteral("2")},
            {QStringLiteral("SystemDir"), d.directorioSistema},
            {QStringLiteral("TipoSistema"), QStringLiteral("1")},
        };
        for (const auto& [nombre, valor] : valores)
            escribirValor(Raiz::Maquina, llave, nombre, valor);
        // These entries sit outside the key's own branch. They repeat the identification of the
        // installation file and tell where that file and the key file are.
        escribirValor(Raiz::Maquina, kInstalacion, QStringLiteral("Identificacion"), d.identificacion);
        escribirValor(Raiz::Maquina, kInstalacion, QStringLiteral("Pais"), o.pais);
        escribirValor(Raiz::Maquina, kInstalacion, QStringLiteral("ArchivoInstalacion"), d.archivoInstalacion);
        escribirValor(Raiz::Maquina, kInstalacion, QStringLiteral("ArchivoClave"), d.archivoClave);
        if (!SettingsStore::Instancia().createKey(Raiz::Usuario, QStringLiteral("\\Software\\Norvel\\Brisa2000")))
            fallar(QStringLiteral("No fue posible escribir la configuración del usuario"));
    }
    d.directorioSistema = conBarra(d.directorioSistema);
    return d;
}

// Moves the process to the demo. The variables are inherited by programs started afterwards, while
// setRoot acts on the store of this process directly. It needs a Demo from PrepararDemo, which
// leaves the store on its earlier root.
void AplicarEntorno(const Demo& demo)
{
    qputenv("FEAR_SETTINGS_DIR", QFile::encodeName(demo.settingsDir));
    qputenv("FEAR_COMMON_DATA_DIR", QFile::encodeName(demo.commonDataDir));
    platform::SettingsStore::setRoot(demo.settingsDir);
}

}  // namespace instalacion
