/*
 * Checks the settings store, a tree of keys and string values under two separate hives, addressed
 * with backslash paths as in the Windows registry. Most cases work in an EntornoAislado, while the
 * last one moves the store's root itself. The root is shared by the whole process, so a test that
 * changes it has to reset it.
 */
#include "platform/SettingsStore.h"
#include "support/Entorno.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

using platform::Raiz;
using platform::SettingsStore;

namespace {

// It ends in a backslash so that a key name can be appended, and it is also passed as it is to
// subKeys.
const QString kLlaves = QStringLiteral("\\Software\\Norvel\\Brisa2000\\Llaves\\");

TEST(SettingsStore, MissingKeyOrValueReadsEmpty)
{
    testsupport::EntornoAislado env;
    SettingsStore& s = SettingsStore::Instancia();
    EXPECT_FALSE(s.keyExists(Raiz::Maquina, kLlaves + "BRISA"));
    EXPECT_EQ(s.readString(Raiz::Maquina, kLlaves + "BRISA", "SystemDir"), QString());
    // Reading gives an empty string for a missing value, so valueExists is the call that tells
    // whether it is there.
    EXPECT_FALSE(s.valueExists(Raiz::Maquina, kLlaves + "BRISA", "SystemDir"));
}

TEST(SettingsStore, NamesMatchWithoutRegardToCaseAndKeepTheirSpelling)
{
    testsupport::EntornoAislado env;
    SettingsStore& s = SettingsStore::Instancia();
    ASSERT_TRUE(s.writeString(Raiz::Maquina, kLlaves + "Brisa", "SystemDir", "/opt/brisa/"));
    ASSERT_TRUE(s.writeString(Raiz::Maquina, kLlaves + "Alfa", "Cliente", "PRESENTE"));
    EXPECT_EQ(s.readString(Raiz::Maquina, "\\software\\norvel\\brisa2000\\llaves\\BRISA", "systemdir"), "/opt/brisa/");
    EXPECT_TRUE(s.keyExists(Raiz::Maquina, "\\SOFTWARE\\NORVEL"));
    // Sub-keys keep the spelling they were written with and come back in name order, although
    // "Brisa" was created first.
    EXPECT_EQ(s.subKeys(Raiz::Maquina, kLlaves), (QStringList{"Alfa", "Brisa"}));
    // Value names, in contrast, come back in lower case: "Cliente" was written and "cliente" is
    // listed.
    EXPECT_EQ(s.valueNames(Raiz::Maquina, kLlaves + "alfa"), QStringList{"cliente"});
    // The two hives are apart.
    EXPECT_EQ(s.readString(Raiz::Usuario, kLlaves + "Brisa", "SystemDir"), QString());
}

TEST(SettingsStore, CreateAndDeleteKeysAndValues)
{
    testsupport::EntornoAislado env;
    SettingsStore& s = SettingsStore::Instancia();
    // A key can exist without values, so creating one must leave a trace that keyExists finds.
    ASSERT_TRUE(s.createKey(Raiz::Usuario, "\\Software\\Vacia"));
    EXPECT_TRUE(s.keyExists(Raiz::Usuario, "\\Software\\Vacia"));
    EXPECT_TRUE(s.valueNames(Raiz::Usuario, "\\Software\\Vacia").isEmpty());
    ASSERT_TRUE(s.writeString(Raiz::Usuario, "\\Software\\Vacia", "Uno", "1"));
    // Deleting also ignores case: "UNO" removes "Uno".
    ASSERT_TRUE(s.deleteValue(Raiz::Usuario, "\\Software\\Vacia", "UNO"));
    EXPECT_FALSE(s.valueExists(Raiz::Usuario, "\\Software\\Vacia", "Uno"));
    ASSERT_TRUE(s.deleteKey(Raiz::Usuario, "\\Software\\Vacia"));
    EXPECT_FALSE(s.keyExists(Raiz::Usuario, "\\Software\\Vacia"));
}

TEST(SettingsStore, AnUnwritableRootReportsFailure)
{
    // A root below a plain file cannot be created, not even by root.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    SettingsStore::setRoot(file.fileName() + "/settings");
    EXPECT_FALSE(SettingsStore::Instancia().writeString(Raiz::Maquina, "\\Software\\X", "A", "B"));
    // The failed write leaves nothing behind, and reading under such a root gives an empty string
    // like a missing key.
    EXPECT_EQ(SettingsStore::Instancia().readString(Raiz::Maquina, "\\Software\\X", "A"), QString());
    // The root is static and outlives this test, and the temporary file is about to go.
    SettingsStore::setRoot(QString());
}

}  // namespace
