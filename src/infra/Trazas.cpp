/*
 * Appends semicolon-separated lines to "Log.log" in folders named by settings. The two trace
 * functions share one configuration, loaded by the first call that needs it, and both end in
 * escribirLinea, which creates the folder and opens the file anew for each line. An empty folder
 * setting turns its trace off, and a folder or file that cannot be opened drops the line without
 * an error.
 */
#include "infra/Trazas.h"

#include "platform/Ajustes.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace infra {

namespace {

struct ConfiguracionTrazas {
    bool leida = false;
    QString logPath;
    QString filterLog;
    QString errorPath;
};

ConfiguracionTrazas& almacen()
{
    static ConfiguracionTrazas config;
    return config;
}

const ConfiguracionTrazas& configuracion()
{
    // The flag is needed because empty values are valid settings: testing the texts instead would
    // read the settings again on each call while the traces are off.
    if (!almacen().leida)
        LeerConfiguracionTrazas();
    return almacen();
}

QString leerValor(const QString& nombre) { return platform::ajustes::SwitchTraza(nombre); }

QString limpiar(const QString& texto)
{
    // These characters are stripped rather than rejected. A setting of blanks alone comes out
    // empty, and escribirLinea then writes nothing.
    static const QRegularExpression prohibidos(QStringLiteral("[<>\"|]"));
    return texto.trimmed().remove(prohibidos);
}

void escribirLinea(const QString& carpeta, const QString& titulo, const QString& texto)
{
    QString dir = limpiar(carpeta);
    if (dir.isEmpty())
        return;
    // A folder written with forward slashes keeps them; otherwise the system's own separator
    // (a backslash would be part of a file name on Linux).
    const QChar separador = dir.contains(QLatin1Char('/')) ? QLatin1Char('/') : QDir::separator();
    if (!dir.endsWith(separador))
        dir += separador;
    if (!QDir().mkpath(dir))
        return;

    // Kept between calls: NombreEquipo fills it only while it is empty, so the host name is
    // normally looked up once.
    static QString equipo;
    NombreEquipo(equipo);
    const QString linea = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yy hh:mm:ss zzz")) +
                          QLatin1Char(';') + equipo + QLatin1Char(';') + RutaEjecutable() + QLatin1Char(';') + titulo +
                          QLatin1Char(';') + texto + QStringLiteral("\r\n");

    QFile archivo(dir + limpiar(QStringLiteral("Log.log")));
    if (archivo.open(QIODevice::WriteOnly | QIODevice::Append))
        archivo.write(linea.toUtf8());
}

}  // namespace

void LeerConfiguracionTrazas()
{
    ConfiguracionTrazas& config = almacen();
    config.logPath = leerValor(QStringLiteral("QuilLogPath"));
    config.filterLog = leerValor(QStringLiteral("QuilFilterLog"));
    config.errorPath = leerValor(QStringLiteral("QuilErrorPath"));
    // Set last, so that a read that throws leaves the flag as it was and does not mark a
    // half-filled configuration as loaded.
    config.leida = true;
}

void EscribirLogDepuracion(const QString& titulo, const QString& texto)
{
    const ConfiguracionTrazas& config = configuracion();
    if (!config.errorPath.isEmpty())
        escribirLinea(config.errorPath, titulo, texto);
}

void EscribirLogFiltrado(const QString& titulo, const QString& texto, const QString& categoria)
{
    const ConfiguracionTrazas& config = configuracion();
    if (config.logPath.isEmpty())
        return;
    // The match is case-sensitive and may fall anywhere in the category: the filter "Sql" passes
    // "MiSqlLog" but not "SQL".
    if (!config.filterLog.isEmpty() && !categoria.contains(config.filterLog))
        return;
    // The switch is the stored value; the folder is whatever the registry says now.
    escribirLinea(leerValor(QStringLiteral("QuilLogPath")), titulo, texto);
}

void NombreEquipo(QString& nombre)
{
    // The name is read into a buffer of 50 characters, its terminator included.
    if (nombre.isEmpty())
        nombre = QSysInfo::machineHostName().left(49);
}

QString RutaEjecutable()
{
    // Qt knows the path only once the application object exists; before that, the Linux link to
    // the running program is resolved.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString CarpetaEjecutable() { return QFileInfo(RutaEjecutable()).absolutePath(); }

}  // namespace infra
