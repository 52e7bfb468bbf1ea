/*
 * Redirects settings and common data to a temporary folder by changing process-wide state, so two
 * of these objects should not overlap.
 */
#include "support/Entorno.h"

#include "platform/SettingsStore.h"

#include <QDir>

namespace testsupport {

EntornoAislado::EntornoAislado()
    : oldSettings_(qgetenv("FEAR_SETTINGS_DIR")), oldCommon_(qgetenv("FEAR_COMMON_DATA_DIR"))
{
    // The old values were already saved by the initialisers, before these variables change.
    QDir().mkpath(settingsDir());
    QDir().mkpath(commonDataDir());
    qputenv("FEAR_SETTINGS_DIR", settingsDir().toUtf8());
    qputenv("FEAR_COMMON_DATA_DIR", commonDataDir().toUtf8());
    platform::SettingsStore::setRoot(settingsDir());
}

EntornoAislado::~EntornoAislado()
{
    // The temporary folder still exists here; `dir_` is destroyed after this body.
    platform::SettingsStore::setRoot(QString());
    qputenv("FEAR_SETTINGS_DIR", oldSettings_);
    qputenv("FEAR_COMMON_DATA_DIR", oldCommon_);
}

QString EntornoAislado::settingsDir() const { return dir_.filePath(QStringLiteral("settings")); }
QString EntornoAislado::commonDataDir() const { return dir_.filePath(QStringLiteral("common")); }

}  // namespace testsupport
