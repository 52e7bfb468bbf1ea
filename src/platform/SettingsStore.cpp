/*
 * Keeps registry-like keys and values in two INI files, one per hive, opened on first use. The key
 * and value methods take the mutex, turn the key path into a lower-case group and synchronize with
 * the file before reading or after writing, so changes by other processes are seen. Creating a key
 * stores a marker value at each level of its path, which keeps empty keys in existence and
 * remembers their spelling.
 */
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace platform {

namespace {

// Marker values of a key group: its existence and the spelling it was created with.
const QString kMarcaClave = QStringLiteral("__clave__");

QString rootOverride;

// "\Software\Norvel\" becomes "software/norvel"; leading, trailing and doubled separators
// disappear, and the root gives an empty text.
QString grupo(const QString& key)
{
    QString g = key;
    g.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = g.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/')).toLower();
}

QString nombreValor(const QString& name) { return name.toLower(); }

bool escrito(QSettings& s)
{
    // setValue and remove only change memory at first; sync writes the file, so the status is read
    // after it.
    s.sync();
    return s.status() == QSettings::NoError && s.isWritable();
}

}  // namespace

SettingsStore::SettingsStore() = default;
SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::Instancia()
{
    static SettingsStore store;
    return store;
}

void SettingsStore::setRoot(const QString& dir)
{
    SettingsStore& s = Instancia();
    QMutexLocker lock(&s.mutex_);
    // Closing the open files makes the next access open them under the new root.
    rootOverride = dir;
    s.reset();
}

// The caller holds the mutex. Destroying a QSettings writes out its pending changes.
void SettingsStore::reset()
{
    maquina_.reset();
    usuario_.reset();
}

QString SettingsStore::filePath(Raiz raiz)
{
    QString dir = rootOverride;
    if (dir.isEmpty())
        dir = qEnvironmentVariable("FEAR_SETTINGS_DIR");
    if (!dir.isEmpty())
        return QDir(dir).filePath(raiz == Raiz::Maquina ? QStringLiteral("machine.ini") : QStringLiteral("user.ini"));
    if (raiz == Raiz::Maquina)
        return QStringLiteral("/etc/norvel/machine.ini");
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("norvel/user.ini"));
}

// The caller holds the mutex, also while it uses the result, since setRoot destroys both objects.
QSettings& SettingsStore::hive(Raiz raiz) const
{
    std::unique_ptr<QSettings>& h = raiz == Raiz::Maquina ? maquina_ : usuario_;
    if (!h) {
        const QString path = filePath(raiz);
        QDir().mkpath(QFileInfo(path).absolutePath());
        h = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    return *h;
}

bool SettingsStore::keyExists(Raiz raiz, const QString& key) const
{
    QMutexLocker lock(&mutex_);
    QSettings& s = hive(raiz);
    s.sync();
    const QString g = grupo(key);
    if (g.isEmpty())
        return true;
    s.beginGroup(g);
    // The marker counts as a child here, so a key created without values still exists.
    const bool exists = !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
    s.endGroup();
    return exists;
}

QStringList SettingsStore::subKeys(Raiz raiz, const QString& key) const
{
    QMutexLocker lock(&mutex_);
    QSettings& s = hive(raiz);
    s.sync();
    s.beginGroup(grupo(key));
    QStringList result;
    for (const QString& child : s.childGroups()) {
        // A group without a marker shows its stored name.
        const QString spelled = s.value(child + QLatin1Char('/') + kMarcaClave).toString();
        result << (spelled.isEmpty() ? child : spelled);
    }
    s.endGroup();
    std::sort(result.begin(), result.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return result;
}

QStringList SettingsStore::valueNames(Raiz raiz, const QString& key) const
{
    QMutexLocker lock(&mutex_);
    QSettings& s = hive(raiz);
    s.sync();
    s.beginGroup(grupo(key));
    QStringList names = s.childKeys();
    s.endGroup();
    // The marker is bookkeeping, not a value. Names written through writeString come back in lower
    // case, as nombreValor stored them.
    names.removeAll(kMarcaClave);
    return names;
}

bool SettingsStore::valueExists(Raiz raiz, const QString& key, const QString& name) const
{
    QMutexLocker lock(&mutex_);
    QSettings& s = hive(raiz);
    s.sync();
    return s.contains(grupo(key) + QLatin1Char('/') + nombreValor(name));
}

QString SettingsStore::readString(Raiz raiz, const QString& key, const QString& name) const
{
    QMutexLocker lock(&mutex_);
    QSettings& s = hive(raiz);
    s.sync();
    return s.value(grupo(key) + QLatin1Char('/') + nombreValor(name)).toString();
}

bool SettingsStore::createKey(Raiz raiz, const QString& key)
{
    QMutexLocker lock(&mutex_);
    QSettings& s = hive(raiz);
    // Every level of the path exists from now on, each with its own spelling.
    QString normalized = key;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = normalized.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    // "\Software\Norvel" sets software/__clave__ to "Software" and software/norvel/__clave__ to
    // "Norvel".
    for (const QString& part : parts) {
        path += (path.isEmpty() ? QString() : QStringLiteral("/")) + part.toLower();
        const QString marca = path + QLatin1Char('/') + kMarcaClave;
        // An existing marker stays, so creating "NORVEL" after "Norvel" keeps the first spelling.
        if (!s.contains(marca))
            s.setValue(marca, part);
    }
    return escrito(s);
}

bool SettingsStore::writeString(Raiz raiz, const QString& key, const QString& name, const QString& value)
{
    // createKey comes before the lock because it takes the same mutex, which is not recursive.
    if (!createKey(raiz, key))
        return false;
    QMutexLocker lock(&mutex_);
    QSettings& s = hive(raiz);
    s.setValue(grupo(key) + QLatin1Char('/') + nombreValor(name), value);
    return escrito(s);
}

bool SettingsStore::deleteValue(Raiz raiz, const QString& key, const QString& name)
{
    QMutexLocker lock(&mutex_);
    QSettings& s = hive(raiz);
    // The marker stays, so a key made by createKey outlives its last value.
    s.remove(grupo(key) + QLatin1Char('/') + nombreValor(name));
    return escrito(s);
}

bool SettingsStore::deleteKey(Raiz raiz, const QString& key)
{
    QMutexLocker lock(&mutex_);
    QSettings& s = hive(raiz);
    // Takes the values and the keys below along. An empty path clears the whole hive, as QSettings
    // treats an empty name as everything in the current group.
    s.remove(grupo(key));
    return escrito(s);
}

}  // namespace platform
