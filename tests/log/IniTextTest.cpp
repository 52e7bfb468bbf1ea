/*
 * Checks how INI text is parsed, edited and moved to and from disk. IniText answers lookups by
 * section and key and gives its text back after an edit, while readTextFile and writeTextFile deal
 * with encoding and know nothing of sections.
 */
#include "log/IniText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using logfile::IniText;

namespace {

TEST(IniText, ReadsSectionsAndKeysWithoutRegardToCase)
{
    // The text mixes line endings, padding, a commented-out key, a repeated key and a line without
    // an equals sign. The first live Archivo_Texto_Nivel wins, so the answer is 4, not the 9
    // behind the semicolon nor the later 5.
    const IniText ini(QStringLiteral("; comentario=1\r\n"
                                     "[GLOBAL]\r\n"
                                     "  Debug_Activo = 0 \r\n"
                                     ";Archivo_Texto_Nivel=9\r\n"
                                     "Archivo_Texto_Nivel=4\r\n"
                                     "archivo_texto_nivel=5\r\n"
                                     "sin igual\r\n"
                                     "[Programa]\n"
                                     "ARCHIVO_TEXTO_TAMAÑO_MAXIMO=7\n"));
    EXPECT_EQ(ini.sections(), (QStringList{"GLOBAL", "Programa"}));
    EXPECT_TRUE(ini.hasSection(QStringLiteral("global")));
    EXPECT_FALSE(ini.hasSection(QStringLiteral("Programa_")));
    EXPECT_EQ(ini.value(QStringLiteral("Global"), QStringLiteral("DEBUG_ACTIVO")), QStringLiteral("0"));
    EXPECT_EQ(ini.value(QStringLiteral("GLOBAL"), QStringLiteral("Archivo_Texto_Nivel")), QStringLiteral("4"));
    // Ñ must match ñ, so folding only ASCII letters would break this lookup.
    EXPECT_EQ(ini.value(QStringLiteral("PROGRAMA"), QStringLiteral("Archivo_Texto_Tamaño_Maximo")),
              QStringLiteral("7"));
    // A key is looked up in the named section alone; its presence in Programa does not help
    // GLOBAL.
    EXPECT_EQ(ini.value(QStringLiteral("GLOBAL"), QStringLiteral("Archivo_Texto_Tamaño_Maximo")), QString());
    EXPECT_EQ(ini.value(QStringLiteral("Otra"), QStringLiteral("Debug_Activo")), QString());
}

TEST(IniText, RemovingASectionKeepsEverythingElse)
{
    // Both Ayuda sections go, whatever their case, along with the comment inside the first. The
    // lines before any section stay, and the text comes back with \r\n although it went in with
    // \n.
    IniText ini(QStringLiteral("; arriba\n[Ayuda]\n; texto\nA=1\n[GLOBAL]\n; nota\nB=2\n[ayuda]\nC=3\n"));
    ini.removeSection(QStringLiteral("AYUDA"));
    EXPECT_EQ(ini.text(), QStringLiteral("; arriba\r\n[GLOBAL]\r\n; nota\r\nB=2\r\n"));
}

TEST(IniText, FilesAreReadAsUtf8OrLatin1AndWrittenAsUtf8)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("Log.Ini"));
    const QString texto = QStringLiteral("[GLOBAL]\r\nArchivo_Texto_Tamaño_Maximo=1\r\n");
    // The ñ is two bytes in UTF-8 and one in Latin-1, so the two files differ on disk but must
    // read as the same text.
    for (const QByteArray& bytes : {texto.toUtf8(), texto.toLatin1()}) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_EQ(logfile::readTextFile(ruta), texto);
    }
    ASSERT_TRUE(logfile::writeTextFile(ruta, texto));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), texto.toUtf8());
    // A missing file reads as empty text rather than raising an error.
    EXPECT_EQ(logfile::readTextFile(dir.filePath(QStringLiteral("falta.ini"))), QString());
}

}  // namespace
