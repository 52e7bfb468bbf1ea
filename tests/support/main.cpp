#include "platform/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The program runs with a fixed Argentine locale of its own; tests never follow the machine's.
    qputenv("LC_ALL", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // No test touches the machine's or the user's settings, log or common data, even one that
    // forgets to ask for an isolated environment of its own.
    QTemporaryDir aislado;
    const QString settings = aislado.filePath(QStringLiteral("settings"));
    const QString comun = aislado.filePath(QStringLiteral("common"));
    QDir().mkpath(settings);
    QDir().mkpath(comun);
    qputenv("FEAR_SETTINGS_DIR", settings.toUtf8());
    qputenv("FEAR_COMMON_DATA_DIR", comun.toUtf8());
    platform::SettingsStore::setRoot(settings);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
