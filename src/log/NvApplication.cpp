/*
 * Finds the shared data folders, the current account and the running program's name on Linux, in
 * the shapes the suite expects from Windows. Both folder methods choose a base and pass it to
 * carpetaNorvel, which creates the folder; an empty string carries failure through every step. The
 * program's names all derive from RutaEjecutable.
 */
#include "log/NvApplication.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace logfile {

namespace {

const QString kShellFolders =
    QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");

QString conBarra(const QString& dir) { return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'); }

// Stands for ALLUSERSPROFILE: a folder every user of the machine shares.
QString baseMaquina()
{
    // The environment variable wins over everything else and is not tested for write access here.
    const QString fijada = qEnvironmentVariable("FEAR_COMMON_DATA_DIR");
    if (!fijada.isEmpty())
        return conBarra(fijada);
    const QString sistema = QStringLiteral("/var/lib/");
    const QString norvel = sistema + QStringLiteral("Norvel");
    // mkpath also succeeds on a folder that already exists, perhaps owned by another account,
    // hence the separate write test. Failing either, the data goes to the user's own folder.
    if (QDir().mkpath(norvel) && QFileInfo(norvel).isWritable())
        return sistema;
    const QString usuario = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return usuario.isEmpty() ? QString() : conBarra(usuario);
}

// The suite passes subfolders with Windows separators.
QString carpetaNorvel(const QString& base, QString subcarpeta)
{
    if (base.isEmpty())
        return {};
    subcarpeta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString dir = base + QStringLiteral("Norvel");
    if (!subcarpeta.isEmpty())
        dir += QLatin1Char('/') + subcarpeta;
    // cleanPath drops a trailing slash and conBarra puts one back: "Logs\" on "/var/lib/" gives
    // "/var/lib/Norvel/Logs/".
    return QDir().mkpath(dir) ? conBarra(QDir::cleanPath(dir)) : QString();
}

// Replaces the first %NAME% pair only. For "%ALLUSERSPROFILE%/x" the signs are at 0 and 16, so the
// 15 characters between them name the variable and 17 are replaced. An unset variable leaves
// nothing in its place; a lone "%" leaves the text unchanged.
QString expandirPrimeraVariable(QString valor)
{
    const qsizetype desde = valor.indexOf(QLatin1Char('%'));
    const qsizetype hasta = desde < 0 ? -1 : valor.indexOf(QLatin1Char('%'), desde + 1);
    if (hasta < 0)
        return valor;
    const QString nombre = valor.mid(desde + 1, hasta - desde - 1);
    return valor.replace(desde, hasta - desde + 1, qEnvironmentVariable(nombre.toLocal8Bit().constData()));
}

}  // namespace

QString TNvApplication::DirectorioComun(const QString& subcarpeta)
{
    // VersionWindows is always 13 here, so the base is ALLUSERSPROFILE's stand-in itself.
    return carpetaNorvel(baseMaquina(), subcarpeta);
}

QString TNvApplication::DirectorioDatosComunes(const QString& subcarpeta)
{
    const platform::SettingsStore& store = platform::SettingsStore::Instancia();
    const QString nombre = QStringLiteral("Common AppData");
    // Linux has no such value unless someone sets it: the machine-wide folder of
    // DirectorioComun is then the common application data.
    const QString base = store.valueExists(platform::Raiz::Maquina, kShellFolders, nombre)
                             ? expandirPrimeraVariable(store.readString(platform::Raiz::Maquina, kShellFolders, nombre))
                             : baseMaquina();
    // Checked before conBarra, which would turn an empty base into "/", the root of the file
    // system.
    if (base.isEmpty())
        return {};
    QString sub = subcarpeta;
    // This runs before carpetaNorvel converts backslashes, so "A/B" becomes the single folder
    // "A-B" while "A\B" still nests.
    for (const QChar c : QStringLiteral("/*?\"<>|"))
        sub.replace(c, QLatin1Char('-'));
    return carpetaNorvel(conBarra(base), sub);
}

QString TNvApplication::UsuarioWindows()
{
    QString login;
    // The effective user's account entry comes first; USER is consulted only when it gives no
    // name.
    if (const passwd* pw = getpwuid(geteuid()))
        login = QString::fromLocal8Bit(pw->pw_name);
    if (login.isEmpty())
        login = qEnvironmentVariable("USER");
    return (QSysInfo::machineHostName() + QLatin1Char('\\') + login).toUpper();
}

int TNvApplication::VersionWindows()
{
    return 13;  // the class of every current Windows
}

QString TNvApplication::RutaEjecutable()
{
    // Qt knows the application's path only while an application object exists; before that, the
    // process's own link is resolved.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString TNvApplication::NombreEjecutable() { return QFileInfo(RutaEjecutable()).fileName(); }

QString TNvApplication::NombrePrograma() { return CambiarExtension(NombreEjecutable(), QString()); }

// A dot counts only after the last slash: "/opt/app.d/prog" with ".bak" gives
// "/opt/app.d/prog.bak", and the folder's dot is untouched.
QString CambiarExtension(const QString& ruta, const QString& extension)
{
    const qsizetype barra = ruta.lastIndexOf(QLatin1Char('/'));
    const qsizetype punto = ruta.lastIndexOf(QLatin1Char('.'));
    return (punto > barra ? ruta.left(punto) : ruta) + extension;
}

}  // namespace logfile
