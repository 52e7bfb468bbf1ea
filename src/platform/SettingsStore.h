#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace platform {

// The two registry hives the suite uses.
enum class Raiz { Maquina, Usuario };  // HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER

// The suite's branches, each written once.
// The machine's installation data (identification, country, key files).
inline const QString kRamaInstalacion = QStringLiteral("\\Software\\Norvel\\Brisa2000\\Instalacion");
// The suite's own values (traces, keyboard), with one key per installation below it.
inline const QString kRamaLlaves = QStringLiteral("\\Software\\Norvel\\Brisa2000\\llaves");
// The application servers, one key per installation.
inline const QString kRamaServidorAplicaciones = QStringLiteral("\\Software\\Norvel\\Velta");

// The key of one installation below a branch.
inline QString RamaDe(const QString& rama, const QString& clave) { return rama + QLatin1Char('\\') + clave; }

// What the suite keeps in the Windows registry, kept here in one INI file per hive.
// Key paths are written as in the registry ("\Software\Norvel\Brisa2000\Llaves\KEY");
// like the registry, key and value names match without regard to case, and a key
// keeps the spelling it was created with.
//
// The files live in the settings root: the FEAR_SETTINGS_DIR environment variable,
// or setRoot() (tests), or else /etc/norvel for the machine hive and the user's
// configuration folder for the user hive.
class SettingsStore {
public:
    static SettingsStore& Instancia();

    // Moves both hives under `dir` (an empty text goes back to the defaults).
    static void setRoot(const QString& dir);
    static QString filePath(Raiz raiz);

    bool keyExists(Raiz raiz, const QString& key) const;
    QStringList subKeys(Raiz raiz, const QString& key) const;  // sorted, case-insensitively
    QStringList valueNames(Raiz raiz, const QString& key) const;
    bool valueExists(Raiz raiz, const QString& key, const QString& name) const;
    // A missing key or value gives an empty text.
    QString readString(Raiz raiz, const QString& key, const QString& name) const;

    // Creating keys and writing values report false when the hive cannot be written.
    bool createKey(Raiz raiz, const QString& key);
    bool writeString(Raiz raiz, const QString& key, const QString& name, const QString& value);
    bool deleteValue(Raiz raiz, const QString& key, const QString& name);
    bool deleteKey(Raiz raiz, const QString& key);

    ~SettingsStore();

private:
    SettingsStore();
    QSettings& hive(Raiz raiz) const;
    void reset();

    mutable QMutex mutex_;
    mutable std::unique_ptr<QSettings> maquina_;
    mutable std::unique_ptr<QSettings> usuario_;
};

}  // namespace platform
