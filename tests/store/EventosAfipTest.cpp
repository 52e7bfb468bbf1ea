// The authority's announcements: each kept once, across runs, with the day first seen.
#include "store/EventosAfip.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(EventosAfip, KeepsEachEventOnceAcrossRuns)
{
    QTemporaryDir dir;
    const QString hoy = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const store::EventosAfip eventos(dir.path());
    EXPECT_TRUE(eventos.Conocidos().isEmpty());
    EXPECT_TRUE(eventos.Registrar({}).isEmpty());

    const QStringList primeros = eventos.Registrar(QStringLiteral(
        "39: Desde el 01/07/2025 se rechazarán\n41: Otro\taviso\n39: Desde el 01/07/2025 se rechazarán"));
    EXPECT_EQ(primeros, QStringList({"39: Desde el 01/07/2025 se rechazarán", "41: Otro aviso"}));
    // Another run of the same installation sees what this one kept.
    const store::EventosAfip otra(dir.path());
    EXPECT_TRUE(otra.Registrar(QStringLiteral("41: Otro aviso")).isEmpty());
    EXPECT_EQ(otra.Registrar(QStringLiteral("41: Otro aviso\n42: Nuevo")), QStringList({"42: Nuevo"}));
    EXPECT_EQ(otra.Conocidos(), QStringList({hoy + " 39: Desde el 01/07/2025 se rechazarán", hoy + " 41: Otro aviso",
                                             hoy + " 42: Nuevo"}));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("EventosAfip.txt"))));
}

}  // namespace
