/*
 * Exercises the ini file class against real files in a temporary directory, comparing the whole
 * file after writes. It covers edits that keep the surrounding text, lookups with defaults,
 * logical values and a save that fails.
 */
#include "config/ArchivoIni.h"

#include "infra/Excepciones.h"
#include "log/IniText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using config::TArchivoIni;

TEST(ArchivoIni, WritesInPlaceAppendsToItsSectionAndMatchesWithoutCase)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("a.ini"));
    logfile::writeTextFile(ruta, QStringLiteral("; note\r\n[Uno]\r\nA=1\r\n\r\n[Dos]\r\nB = 2 \r\n"));
    TArchivoIni ini(ruta);
    // Replaces the line where it stands and takes the caller's spelling, so "A=1" becomes "a=10",
    // while the section header keeps its own case.
    ini.Escribir(QStringLiteral("uno"), QStringLiteral("a"), QStringLiteral("10"));
    ini.Escribir(QStringLiteral("UNO"), QStringLiteral("C"), QStringLiteral("3"));
    ini.Escribir(QStringLiteral("Tres"), QStringLiteral("D"), QString());

    // C lands before the blank line that closes its section, the untouched "B = 2 " keeps its
    // spaces on disk, and the missing section is added at the end.
    EXPECT_EQ(logfile::readTextFile(ruta),
              QStringLiteral("; note\r\n[Uno]\r\na=10\r\nC=3\r\n\r\n[Dos]\r\nB = 2 \r\n[Tres]\r\nD=\r\n"));
    EXPECT_EQ(ini.LineasSeccion(QStringLiteral("dos")), QStringList{QStringLiteral("B=2")});
    EXPECT_EQ(ini.Leer(QStringLiteral("Dos"), QStringLiteral("b")), QStringLiteral("2"));
    EXPECT_EQ(ini.Leer(QStringLiteral("Dos"), QStringLiteral("X"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_TRUE(ini.ExisteClave(QStringLiteral("Tres"), QStringLiteral("d")));
}

TEST(ArchivoIni, BooleansAreIntegersAsTheProfileRoutinesReadThem)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("b.ini"));
    logfile::writeTextFile(ruta, QStringLiteral("[S]\nUno=1\nCero=0\nDos=2\nTexto=True\n"));
    const TArchivoIni ini(ruta);
    EXPECT_TRUE(ini.LeerLogico(QStringLiteral("S"), QStringLiteral("Uno")));
    EXPECT_TRUE(ini.LeerLogico(QStringLiteral("S"), QStringLiteral("Dos")));
    EXPECT_FALSE(ini.LeerLogico(QStringLiteral("S"), QStringLiteral("Cero"), true));
    // Text that is not a number counts as 0, hence false even for "True". The default applies when
    // the key is absent.
    EXPECT_FALSE(ini.LeerLogico(QStringLiteral("S"), QStringLiteral("Texto")));
    EXPECT_TRUE(ini.LeerLogico(QStringLiteral("S"), QStringLiteral("Falta"), true));
}

TEST(ArchivoIni, AWriteThatCannotBeSavedRaises)
{
    QTemporaryDir dir;
    // The parent folders do not exist, so reading yields nothing, quietly, while writing must
    // raise.
    TArchivoIni ini(dir.filePath(QStringLiteral("no/existe/c.ini")));
    EXPECT_FALSE(ini.ExisteArchivo());
    EXPECT_TRUE(ini.LineasSeccion(QStringLiteral("S")).isEmpty());
    EXPECT_THROW(ini.Escribir(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V")), infra::EWriteError);
}
