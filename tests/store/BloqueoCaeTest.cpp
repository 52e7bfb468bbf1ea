/*
 * Checks that one BloqueoCae at a time can hold a folder, through a file that exists only while it
 * is held.
 */
#include "store/BloqueoCae.h"

#include "infra/Excepciones.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using store::BloqueoCae;

TEST(BloqueoCae, OneHolderAtATimeAndFreeAfterRelease)
{
    QTemporaryDir dir;
    // One path ends in a slash and the other does not; both must name the same file, or two runs
    // would not exclude each other.
    BloqueoCae primero(dir.path() + QStringLiteral("/"));
    BloqueoCae segundo(dir.path());
    EXPECT_EQ(primero.Archivo(), segundo.Archivo());
    ASSERT_TRUE(primero.Tomar());
    EXPECT_TRUE(QFileInfo::exists(primero.Archivo()));
    EXPECT_FALSE(segundo.Tomar());
    try {
        segundo.Exigir();
        ADD_FAILURE() << "taken twice";
    } catch (const infra::EQuil& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Hay un pedido de C.A.E. en curso; espere a que termine para volver a empezar."));
    }
    primero.Liberar();
    EXPECT_FALSE(QFileInfo::exists(primero.Archivo()));
    EXPECT_TRUE(segundo.Tomar());
    EXPECT_TRUE(segundo.Tomado());
}

TEST(BloqueoCae, AFolderThatCannotHoldTheFileIsAnErrorNotABusyRun)
{
    QTemporaryDir dir;
    // The parent folder is missing too. Returning false would read as busy.
    BloqueoCae bloqueo(dir.filePath(QStringLiteral("no/existe")));
    EXPECT_THROW(bloqueo.Tomar(), infra::EFCreateError);
}
