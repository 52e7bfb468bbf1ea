/*
 * Gathers the configuration of one installation key and one user as "name=value" lines, taken from
 * the registry, the user's "CurrentUser.Ini", the dictionary's connection settings and, on
 * request, a database table. GetClient returns them as text and reports a failure as a single
 * SysInfoException line; the gateway parses that text into a TSysClient and turns the line back
 * into an exception. The service time-outs are process-wide state behind a mutex, loaded on first
 * use. Some of these reads also write, creating missing files, directories and default values.
 */
#include "config/NvSysInfoGW.h"

#include "config/ArchivoIni.h"
#include "config/NvRegistry.h"
#include "infra/Conexion.h"
#include "infra/Excepciones.h"
#include "log/IniText.h"
#include "log/NvApplication.h"
#include "platform/CifradoCadenas.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QSysInfo>

namespace config {

namespace {

const QString kSysInfoException = QStringLiteral("SysInfoException");
const QString kSeccionServicios = QStringLiteral("SysInfoService");

// The per-user keys of the suite's shell, as a new "CurrentUser.Ini" gets them.
const char* const kClavesUsuario[] = {
    "UltimoAccesoEmpresa",
    "UltimoAccesoUsuario",
    "UltimoAccesoSistema",
    "UltimoAccesoProceso",
    "MenuEx",
    "MenuFavoritos",
    "MenuRecientes",
    "BarraHerramientas",
    "VistaArbol",
    "PosicionVentana",
    "EstadoVentana",
    "Tema",
    "FechaUltimoChequeoAnuncios",
    "IconSize",
};

// Ordered name=value lines; setting a name present overwrites it in place.
class Lista {
public:
    void poner(const QString& nombre, const QString& valor)
    {
        const QString linea = nombre + QLatin1Char('=') + valor;
        // Names match ignoring case, and the line takes the spelling of the latest call while
        // keeping its place.
        for (QString& l : lineas_)
            if (nombreDe(l).compare(nombre, Qt::CaseInsensitive) == 0) {
                l = linea;
                return;
            }
        lineas_ << linea;
    }
    // The line must contain "="; without one, the whole line would serve as both name and value.
    // LineasSeccion returns only lines that have it.
    void ponerLinea(const QString& linea) { poner(nombreDe(linea), linea.mid(linea.indexOf(QLatin1Char('=')) + 1)); }
    QString texto() const { return lineas_.join(QStringLiteral("\r\n")); }

    static QString nombreDe(const QString& linea)
    {
        const qsizetype igual = linea.indexOf(QLatin1Char('='));
        return igual < 0 ? linea : linea.left(igual);
    }

private:
    QStringList lineas_;
};

// Directories keep the separator style they were written with.
QString conSeparador(const QString& dir)
{
    // An empty directory stays empty, as a lone separator would mean the root. "C:\Datos" gets a
    // backslash, while "/srv/datos", or a name with no separator at all, gets "/".
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir;
    const bool windows = dir.contains(QLatin1Char('\\')) && !dir.contains(QLatin1Char('/'));
    return dir + (windows ? QLatin1Char('\\') : QLatin1Char('/'));
}

// Delphi's comma text: an item with blanks, commas or quotes (or an empty one) is quoted.
QString textoComas(const QStringList& items)
{
    QStringList salida;
    for (const QString& item : items) {
        bool citar = item.isEmpty();
        // Tabs and other control characters count as blanks. The items `a b`, an empty one and `x`
        // give `"a b","",x`.
        for (const QChar c : item)
            if (c <= QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('"'))
                citar = true;
        QString t = item;
        // Doubling is harmless to unquoted items, because an item containing a quote is always
        // quoted.
        t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        salida << (citar ? QLatin1Char('"') + t + QLatin1Char('"') : t);
    }
    return salida.join(QLatin1Char(','));
}

// The unit's service time-outs and the lock around saving "Services.Ini".
struct Servicios {
    // Guards the fields below as well as the file. It is not recursive, so code holding it must
    // not call a function that takes it.
    QMutex lock;
    bool leidos = false;
    int conexion = 30;
    int comando = 30;
};

Servicios& servicios()
{
    // Built on the first call; the language guarantees a single construction even when several
    // threads arrive together.
    static Servicios s;
    return s;
}

QString archivoServicios()
{
    const QString dir = logfile::TNvApplication::DirectorioComun(QString());
    // An empty result means there is no place for the file. Returning the bare name would make it
    // relative to the current directory.
    return dir.isEmpty() ? QString() : dir + QStringLiteral("Services.Ini");
}

void escribirServicio(const QString& clave, const QString& valor)
{
    const QString ruta = archivoServicios();
    if (ruta.isEmpty())
        return;
    // Escribir loads, changes and saves the whole file, so two threads doing it at once could lose
    // each other's key.
    QMutexLocker guardia(&servicios().lock);
    try {
        TArchivoIni(ruta).Escribir(kSeccionServicios, clave, TNvSysInfo::QuitarMarcas(valor));
    } catch (const infra::Exception&) {
        // The time-out still applies for this run.
    }
}

// A number is returned as it stands, once its marks are removed: "<N>45" gives 45. A text that is
// not a number gives 30 and leaves the file alone. A missing key, or -1 in the file, gives 30 and
// saves it, so that the setting appears in the file for editing.
int leerServicio(const QString& clave)
{
    const QString ruta = archivoServicios();
    const QString texto =
        ruta.isEmpty() ? QStringLiteral("-1") : TArchivoIni(ruta).Leer(kSeccionServicios, clave, QStringLiteral("-1"));
    bool ok = false;
    const int valor = TNvSysInfo::QuitarMarcas(texto).trimmed().toInt(&ok);
    if (!ok)
        return 30;
    if (valor == -1) {
        escribirServicio(clave, QStringLiteral("30"));
        return 30;
    }
    return valor;
}

void asegurarServicios()
{
    bool leidos;
    {
        // The lock is released before the call below, which takes it again. Two threads may
        // therefore both load the values, and each stores its pair under the lock.
        QMutexLocker guardia(&servicios().lock);
        leidos = servicios().leidos;
    }
    if (!leidos)
        TNvSysInfo::LeerTiemposServicio();
}

QStringList clavesRegistradas()
{
    QStringList claves;
    // A subkey counts only when its "Cliente" value reads PRESENTE in any case; a missing value
    // reads as empty and leaves it out.
    for (const QString& sub : TNvRegistry::SubClaves(platform::kRamaLlaves))
        if (TNvRegistry::LeerTexto(platform::RamaDe(platform::kRamaLlaves, sub), QStringLiteral("Cliente")).toUpper() ==
            QStringLiteral("PRESENTE"))
            claves << sub;
    return claves;
}

void nombresInstalacion(Lista& lista, const QString& rama)
{
    static const char* const kNombres[] = {
        "Categoria",   "ClientVersion",     "DirComunes", "ConfigDir",   "CountryCustomization",
        "Description", "PlataformaCliente", "SystemDir",  "TipoSistema",
    };
    for (const char* n : kNombres) {
        const QString nombre = QString::fromLatin1(n);
        // Missing values are still listed, with an empty text. PlataformaCliente is the exception:
        // "2" becomes BRISASQL and anything else, even a missing value, becomes VELTA. Code that
        // needs the raw number must read the registry again, as GetClient does.
        QString valor = TNvRegistry::LeerTexto(rama, nombre);
        if (nombre == QLatin1String("DirComunes") || nombre == QLatin1String("ConfigDir") ||
            nombre == QLatin1String("SystemDir"))
            valor = conSeparador(valor);
        else if (nombre == QLatin1String("PlataformaCliente"))
            valor = valor == QLatin1String("2") ? QStringLiteral("BRISASQL") : QStringLiteral("VELTA");
        lista.poner(nombre, valor);
    }
}

void nombresServidorAplicaciones(Lista& lista, const QString& clave, const QString& systemDir)
{
    static const char* const kNombres[] = {
        "AdminApp",     "AdminExist",    "AuditEvents",    "CompressedComm",   "DataCompList",     "DataCompName",
        "DataConnType", "DataPort",      "DataTimeout",    "Description",      "LookUpCompName",   "LookUpConnType",
        "LookupPort",   "LookUpTimeout", "ReportCompName", "ReportConnType",   "ReportPort",       "ReportTimeout",
        "ServerGUID",   "ServerName",    "StartUpLaunch",  "BrisaIniFromFile", "UniqueConnection", "WorkingDir",
    };
    const QString rama = platform::RamaDe(platform::kRamaServidorAplicaciones, clave);
    for (const char* n : kNombres) {
        const QString nombre = QString::fromLatin1(n);
        // This read has a default, so a missing WorkingDir is also written to the registry.
        // `systemDir` must already end in its separator: "C:\Sys\" gives "C:\Sys\Wrk\" here.
        if (nombre == QLatin1String("WorkingDir"))
            lista.poner(nombre, TNvRegistry::LeerTexto(rama, nombre, conSeparador(systemDir + QStringLiteral("Wrk"))));
        else
            lista.poner(nombre, TNvRegistry::LeerTexto(rama, nombre));
    }
    // One subkey per export option.
    const QString opciones = rama + QStringLiteral("\\ExpOptions");
    const QStringList subclaves = TNvRegistry::SubClaves(opciones);
    for (qsizetype i = 0; i < subclaves.size(); ++i) {
        const QString opcion = opciones + QLatin1Char('\\') + subclaves[i];
        // Options are numbered by their position in the subkey list, from ExpOption0, not by
        // subkey name. A missing field is written as "", so the three fields keep their positions.
        lista.poner(QStringLiteral("ExpOption") + QString::number(i),
                    textoComas({TNvRegistry::LeerTexto(opcion, QStringLiteral("COM_Classname")),
                                TNvRegistry::LeerTexto(opcion, QStringLiteral("Description")),
                                TNvRegistry::LeerTexto(opcion, QStringLiteral("Name"))}));
    }
}

QString directorioTrabajo(const QString& clave)
{
    const QString base = logfile::TNvApplication::DirectorioDatosComunes(clave);
    if (base.isEmpty())
        return {};
    const QString dir = base + QStringLiteral("Wrk/");
    // mkpath also succeeds when the directory already exists. On failure WorkingDir is listed as
    // empty instead of naming a directory that is not there.
    return QDir().mkpath(dir) ? dir : QString();
}

QStringList lineasUsuario(const QString& clave, const QString& usuario)
{
    const QString dir = logfile::TNvApplication::DirectorioComun(usuario);
    if (dir.isEmpty())
        throw infra::EFCreateError(QStringLiteral("No se pudo crear el directorio del usuario ") + usuario);
    TArchivoIni ini(dir + QStringLiteral("CurrentUser.Ini"));
    // An existing file is left as it is: if it has no section for this installation key, the
    // result is simply empty. A new file gets one section with every key, two of them starting at
    // "0" and the others empty.
    if (!ini.ExisteArchivo()) {
        QStringList texto{QLatin1Char('[') + clave + QLatin1Char(']')};
        for (const char* n : kClavesUsuario) {
            const QString nombre = QString::fromLatin1(n);
            const bool cero =
                nombre == QLatin1String("FechaUltimoChequeoAnuncios") || nombre == QLatin1String("IconSize");
            texto << nombre + QLatin1Char('=') + (cero ? QStringLiteral("0") : QString());
        }
        if (!logfile::writeTextFile(ini.Ruta(), texto.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")))
            throw infra::EFCreateError(QStringLiteral("No se pudo crear el archivo ") + ini.Ruta());
    }
    return ini.LineasSeccion(clave);
}

void ubicacionesServicio(Lista& lista, const QString& cadena)
{
    // The string is empty for the application-server edition and when CadenaDiccionario failed.
    if (cadena.isEmpty())
        return;
    try {
        infra::Conexion conexion;
        conexion.abrir(cadena);
        QSqlQuery q = conexion.consultar(TNvSysInfo::SentenciaUbicacionesServicio());
        // COD_SERV is the name and TERMINAL the value, so a code equal to a name already listed
        // overwrites it. Rows added before a failure stay in the list.
        while (q.next())
            lista.poner(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    } catch (const std::exception&) {
        // Service locations are a convenience; the configuration stands without them.
    }
}

}  // namespace

// ---- TSysClient

TSysClient::TSysClient(const QString& texto)
{
    // Both CRLF and LF line ends are accepted, and empty lines are dropped.
    for (QString linea : texto.split(QLatin1Char('\n'))) {
        if (linea.endsWith(QLatin1Char('\r')))
            linea.chop(1);
        if (!linea.isEmpty())
            lineas_ << linea;
    }
}

QString TSysClient::Valor(const QString& nombre) const
{
    // The value starts after the first "=", so a connection string, which has more of them, comes
    // back whole. A missing name and an empty value look the same here; Existe tells them apart.
    for (const QString& l : lineas_)
        if (Lista::nombreDe(l).compare(nombre, Qt::CaseInsensitive) == 0)
            return l.mid(l.indexOf(QLatin1Char('=')) + 1);
    return {};
}

bool TSysClient::Existe(const QString& nombre) const
{
    for (const QString& l : lineas_)
        if (Lista::nombreDe(l).compare(nombre, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Only the "<S>" mark is removed here, while Valor returns the text with its marks.
QString TSysClient::SystemDir() const { return Valor(QStringLiteral("SystemDir")).remove(QStringLiteral("<S>")); }

QString TSysClient::WorkingDir() const { return Valor(QStringLiteral("WorkingDir")).remove(QStringLiteral("<S>")); }

QString TSysClient::SysInfoException() const { return Valor(kSysInfoException); }

// ---- TNvSysInfo

QString TNvSysInfo::QuitarMarcas(QString valor)
{
    // Marks are removed wherever they stand in the text, not just at its start, and only in this
    // exact case.
    for (const char* m : {"<S>", "<B>", "<N>"})
        valor.remove(QString::fromLatin1(m));
    return valor;
}

QString TNvSysInfo::ArchivoServicios() { return archivoServicios(); }

QString TNvSysInfo::SentenciaUbicacionesServicio()
{
    // The columns are read by position, so their order matters. NOLOCK makes SQL Server read
    // without waiting for other sessions' locks, at the price of possibly seeing uncommitted rows.
    return QStringLiteral("SELECT COD_SERV, TERMINAL FROM PTA06 WITH(NOLOCK)");
}

void TNvSysInfo::LeerTiemposServicio()
{
    // Both values are read before locking, because leerServicio may save a default through
    // escribirServicio, which takes the same lock; holding it here would deadlock.
    const int conexion = leerServicio(QStringLiteral("ConnTimeOut"));
    const int comando = leerServicio(QStringLiteral("CommandTimeOut"));
    QMutexLocker guardia(&servicios().lock);
    servicios().conexion = conexion;
    servicios().comando = comando;
    servicios().leidos = true;
}

int TNvSysInfo::ConnTimeOut()
{
    // Must come before the lock below, since it locks on its own.
    asegurarServicios();
    QMutexLocker guardia(&servicios().lock);
    return servicios().conexion;
}

int TNvSysInfo::CommandTimeOut()
{
    asegurarServicios();
    QMutexLocker guardia(&servicios().lock);
    return servicios().comando;
}

QString TNvSysInfo::CadenaDiccionario(const QString& directorioConfig)
{
    // A missing BRISA.INI is not an error here: the settings read as empty and the result is
    // "Provider=SQLOLEDB.1;Persist Security Info=True;Data Source= (Local);". An empty result
    // means that something threw.
    try {
        const TArchivoIni ini(conSeparador(directorioConfig) + QStringLiteral("BRISA.INI"));
        const QString seccion = QStringLiteral("DataBase");
        const QString servidor = ini.Leer(seccion, QStringLiteral("ServerName"));
        const QString usuario = ini.Leer(seccion, QStringLiteral("UserName"));
        const QString protegida = ini.Leer(seccion, QStringLiteral("Password"));
        const QString base = ini.Leer(seccion, QStringLiteral("DataBaseName"));
        const bool windows = ini.LeerLogico(seccion, QStringLiteral("WindowsMode"));
        QString cadena = QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;");
        if (!base.isEmpty())
            cadena += QStringLiteral("Initial Catalog=%1;").arg(base);
        // With Windows authentication the user and password of the file are ignored. Otherwise
        // each is added only when it is not empty.
        if (windows) {
            cadena += QStringLiteral("Integrated Security=SSPI;");
        } else {
            if (!usuario.isEmpty())
                cadena += QStringLiteral("User ID=%1;").arg(usuario);
            // The file holds the password in protected form. An exception while decrypting it
            // discards the whole string, not just the password.
            const QString clave = protegida.isEmpty() ? QString() : platform::DescifrarProtegido(protegida);
            if (!clave.isEmpty())
                cadena += QStringLiteral("Password=%1;").arg(clave);
        }
        cadena += QStringLiteral("Data Source= %1;").arg(servidor.isEmpty() ? QStringLiteral("(Local)") : servidor);
        return cadena;
    } catch (const std::exception&) {
        return {};
    }
}

QString TNvSysInfo::IdentificadorTerminal()
{
    const QString equipo = QSysInfo::machineHostName().toUpper();
    QString sesion = qEnvironmentVariable("SESSIONNAME");
    if (sesion.isEmpty())
        sesion = qEnvironmentVariable("WINSTATIONNAME");
    // On the console, or with no session name, the host name is enough. Elsewhere the session is
    // added with its case kept: host "pc01" in session "RDP-Tcp#3" gives "PC01{RDP-Tcp#3}".
    if (sesion.isEmpty() || sesion.toUpper() == QLatin1String("CONSOLE"))
        return equipo;
    return equipo + QLatin1Char('{') + sesion + QLatin1Char('}');
}

QString TNvSysInfo::GetClient(const QString& clave, const QString& usuario, bool ubicacionServicios)
{
    Lista lista;
    try {
        asegurarServicios();
        // Checked before anything else is read, so an unregistered key creates no user file or
        // working directory.
        if (!clavesRegistradas().contains(clave, Qt::CaseInsensitive)) {
            lista.poner(kSysInfoException, QStringLiteral("No existe información para la llave ") + clave);
            return lista.texto();
        }
    } catch (const std::exception& e) {
        Lista error;
        error.poner(kSysInfoException,
                    QStringLiteral("Error en GetClient, con el detalle : (") + infra::MensajeDe(e) + QLatin1Char(')'));
        return error.texto();
    }
    try {
        const QString rama = platform::RamaDe(platform::kRamaLlaves, clave);
        nombresInstalacion(lista, rama);
        QString diccionario;
        // Compared with the raw registry text, because the PlataformaCliente already in the list
        // has been translated and no longer shows "3".
        if (TNvRegistry::LeerTexto(rama, QStringLiteral("PlataformaCliente")) != QLatin1String("3")) {
            lista.poner(QStringLiteral("WorkingDir"), directorioTrabajo(clave));
            diccionario = CadenaDiccionario(conSeparador(TNvRegistry::LeerTexto(rama, QStringLiteral("ConfigDir"))));
        } else {
            nombresServidorAplicaciones(lista, clave,
                                        conSeparador(TNvRegistry::LeerTexto(rama, QStringLiteral("SystemDir"))));
            // The application-server edition takes its dictionary from the application server,
            // which this program does not use: the string stays empty.
        }
        // The order sets precedence: a user line replaces an installation value of the same name,
        // and DictionaryCnxnStr, set afterwards, replaces a user line of that name.
        for (const QString& linea : lineasUsuario(clave, usuario))
            lista.ponerLinea(linea);
        lista.poner(QStringLiteral("DictionaryCnxnStr"), diccionario);
        // Done only on request, as it opens a database connection.
        if (ubicacionServicios)
            ubicacionesServicio(lista, diccionario);
    } catch (const std::exception& e) {
        // A fresh list drops the values gathered so far, so the caller gets either a configuration
        // or the error line alone.
        Lista error;
        error.poner(kSysInfoException, QStringLiteral("Error en llave ") + clave +
                                           QStringLiteral(". GetClient, con el detalle : (") + infra::MensajeDe(e) +
                                           QLatin1Char(')'));
        return error.texto();
    }
    return lista.texto();
}

// ---- TNvSysInfoGateWay

QString TNvSysInfo::ParametroInstalacion(const QString& clave, const QString& nombre)
{
    // No default is passed, so a missing parameter gives an empty text and nothing is written to
    // the registry.
    return TNvRegistry::LeerTexto(platform::RamaDe(platform::kRamaLlaves, clave), nombre);
}

std::unique_ptr<TSysClient> TNvSysInfoGateWay::ObtenerCliente(const QString& clave, bool ubicacionServicios)
{
    const QString cuenta = logfile::TNvApplication::UsuarioWindows().toUpper();
    // Keeps what follows the last backslash: "DOMINIO\ANA" gives "ANA". With no backslash the
    // index is -1 and the whole name is kept.
    const QString usuario = cuenta.mid(cuenta.lastIndexOf(QLatin1Char('\\')) + 1);
    auto cliente = std::make_unique<TSysClient>(TNvSysInfo::GetClient(clave, usuario, ubicacionServicios));
    // The presence of the line marks the failure, so even an empty message is reported.
    if (cliente->Existe(kSysInfoException))
        throw infra::Exception(cliente->SysInfoException());
    return cliente;
}

ParametrosAfip ParametrosAfip::Leer(const QString& clave)
{
    const auto leer = [&](const char* nombre) {
        return TNvSysInfo::ParametroInstalacion(clave, QLatin1String(nombre)).trimmed();
    };
    // The values are matched by position, so this order must follow that of ParametrosAfip. They
    // all have the same type here, so the compiler would not notice two of them swapped.
    return {leer("MonedaExtranjeraAfip"), leer("ColumnaCondicionIva"), leer("CondicionesIvaAfip"),
            leer("AlicuotasIvaAfip"), leer("UbicacionQrAfip")};
}

}  // namespace config
