/*
 * Checks how TLogFile finds, reads and repairs its "Log.Ini", and what the help block at its head
 * looks like. The cases put an ini in the isolated environment of LogFixture, write through a new
 * TLogFile and compare the file on disk byte by byte or as decoded text. The messages that got
 * through are read back from the log file and from the captured event log. Settings are loaded at
 * the first Escribir, so an ini must be in place before that call, though not before the
 * constructor.
 */
#include "LogFixture.h"

#include "log/IniText.h"
#include "log/LogFile.h"
#include "log/LogIni.h"

#include <QFileInfo>
#include <QTemporaryFile>

using logfile::TLogFile;
using namespace logtest;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The default settings, line by line, for the Logs folder `logs`.
QString configuracionPorDefecto(const QString& logs)
{
    // The join puts CRLF between lines but not after the last, so one more is added. The result
    // can then be followed directly by another section, as the repair cases do.
    return QStringList{
               QStringLiteral("[GLOBAL]"),
               QStringLiteral("Debug_Activo=1"),
               QStringLiteral("Archivo_Texto_Nivel=1"),
               QStringLiteral("Archivo_Texto_Mostrar_Usuario=0"),
               QStringLiteral("Archivo_Texto_Tamaño_Maximo=1024"),
               QStringLiteral("Archivo_Texto_Directorio=") + logs,
               QStringLiteral("Archivo_Texto_Nombre="),
               QStringLiteral("Archivo_Texto_Identacion=\" \""),
               QStringLiteral("Visor_Sucesos_Nivel=0"),
               QStringLiteral("Visor_Sucesos_Mostrar_Usuario=0"),
               QStringLiteral("Visor_Sucesos_Origen=FacturaElectronicaAR"),
           }
               .join(kCrLf) +
           kCrLf;
}

// The block must parse as one section with no keys leaking into others, and keep its frame.
// Changing the help text means keeping the 75-column width and the listed words.
TEST(LogIniHelp, IsAFramedCommentBlockThatReadsAsTheHelpSectionOnly)
{
    const QString ayuda = logfile::BloqueAyuda();
    EXPECT_EQ(logfile::IniText(ayuda).sections(), QStringList{"LogFileHelp"});

    QStringList lineas = ayuda.split(kCrLf);
    // The block ends in CRLF, so the split leaves an empty last piece. Taking it off also keeps it
    // out of the width check below.
    ASSERT_EQ(lineas.takeLast(), QString());
    ASSERT_GT(lineas.size(), 30);
    EXPECT_EQ(lineas.takeFirst(), QStringLiteral("[LogFileHelp]"));
    // One semicolon and 74 asterisks make 75 characters, the width required of every line after
    // the section name.
    const QString marco = QLatin1Char(';') + QString(74, QLatin1Char('*'));
    EXPECT_EQ(lineas.first(), marco);
    EXPECT_EQ(lineas.last(), marco);
    for (const QString& l : lineas) {
        EXPECT_EQ(l.size(), 75) << l.toStdString();
        EXPECT_TRUE(l.startsWith(QLatin1Char(';')) && l.endsWith(QLatin1Char('*'))) << l.toStdString();
    }
    // The words are decoded from UTF-8 because some hold letters such as ñ and í. The two table
    // rows also pin the spacing between columns.
    for (const char* palabra : {"GLOBAL", "Debug_Activo", "Archivo_Texto_Nivel", "Archivo_Texto_Mostrar_Usuario",
                                "Archivo_Texto_Tamaño_Maximo", "Archivo_Texto_Directorio", "Archivo_Texto_Nombre",
                                "Archivo_Texto_Identacion", "Visor_Sucesos_Nivel", "Visor_Sucesos_Mostrar_Usuario",
                                "Visor_Sucesos_Origen", "ltEventViewer  (vacía)   100000000000     2048",
                                "ltAudit        T_AUDI    000000000100        4", "Archivo_Texto_Nivel = 12"})
        EXPECT_TRUE(ayuda.contains(QString::fromUtf8(palabra))) << palabra;
}

class LogIni : public LogFixture {};

TEST_F(LogIni, FirstWriteCreatesTheSettingsAndTheLogInTheLogsFolder)
{
    ASSERT_FALSE(QFileInfo::exists(ini()));
    TLogFile log(kRuta);
    EXPECT_TRUE(log.Escribir(logfile::ltForced, QStringLiteral("Lote Nro: 15")));

    // With no ini at all, the help comes first and the defaults after it, with nothing between
    // them.
    EXPECT_EQ(QString::fromUtf8(leer(ini())), logfile::BloqueAyuda() + configuracionPorDefecto(logs()));
    EXPECT_EQ(mensajes(), QStringList{"FORZADO | Lote Nro: 15"});
    // The default event level of 0 still lets the forced type through, so the same message reaches
    // both logs.
    ASSERT_EQ(eventos.eventos.size(), 1u);
    EXPECT_EQ(eventos.eventos[0].texto, QStringLiteral("FORZADO | Lote Nro: 15"));
}

TEST_F(LogIni, SettingsAreReadOnlyOnceAndAtTheFirstWrite)
{
    TLogFile log(kRuta);
    EXPECT_FALSE(QFileInfo::exists(ini()));  // not at creation
    EXPECT_TRUE(log.Escribir(logfile::ltForced, QStringLiteral("uno")));
    // Debug_Activo is turned off in both sections, so rereading the file would silence the second
    // message. That "dos" still appears proves the settings of the first write were kept.
    escribirIni(global(QStringLiteral("Debug_Activo=0\r\n[FacturaElectronicaAR_]\r\nDebug_Activo=0\r\n")));
    EXPECT_TRUE(log.Escribir(logfile::ltForced, QStringLiteral("dos")));
    EXPECT_EQ(mensajes(), (QStringList{"FORZADO | uno", "FORZADO | dos"}));
}

// Each layout an older "Log.Ini" may have, and what the first write makes of it.
TEST_F(LogIni, AnOlderFileIsBroughtToTheCurrentLayout)
{
    const QString ayuda = logfile::BloqueAyuda();
    const QString defecto = configuracionPorDefecto(logs());
    const QString soloGlobal = global(QStringLiteral("; mi nota\r\nArchivo_Texto_Nivel=1\r\n"));
    const QString programa = QStringLiteral("[FacturaElectronicaAR]\r\nArchivo_Texto_Nivel=1\r\n");
    const QString otra = QStringLiteral("; nota\r\n[OtroPrograma]\r\nDebug_Activo=0\r\n");
    // The field escribeAhora says whether the message of the repairing run itself reaches the text
    // file. It is false where a help section was present but GLOBAL was not: the defaults are
    // written to disk, yet that run leaves no log file.
    const struct {
        const char* caso;
        QString inicial;
        QString final_;
        bool escribeAhora;
    } casos[] = {
        {"GLOBAL sin ayuda", soloGlobal, ayuda + soloGlobal, true},
        {"ayuda sin GLOBAL", ayuda + programa, ayuda + defecto + programa, false},
        {"ayuda vieja sin GLOBAL", otra + QStringLiteral("[LogFileHelp]\r\n; vieja\r\n") + programa,
         ayuda + defecto + otra + programa, false},
        {"ni GLOBAL ni ayuda", otra, ayuda + defecto + otra, true},
        {"archivo vacío", QString(), ayuda + defecto, true},
        {"las dos", ayuda + soloGlobal, ayuda + soloGlobal, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The previous case may have left a log, and the existence check below must speak for this
        // case alone.
        QFile::remove(archivoLog());
        escribirIni(c.inicial);
        {
            // The inner scope ends this log before the files are examined and before the next one
            // starts, as two runs of the program would.
            TLogFile log(kRuta);
            log.Escribir(logfile::ltFail, QStringLiteral("primera"));
        }
        // Repair puts the help first, then GLOBAL, and keeps the rest in its order. An old help
        // section is dropped even from the middle: "otra, vieja, programa" becomes "ayuda,
        // defecto, otra, programa".
        EXPECT_EQ(QString::fromUtf8(leer(ini())), c.final_);
        EXPECT_EQ(QFileInfo::exists(archivoLog()), c.escribeAhora);

        // The next run reads the repaired file as it is.
        TLogFile siguiente(kRuta);
        EXPECT_TRUE(siguiente.Escribir(logfile::ltFail, QStringLiteral("siguiente")));
        EXPECT_EQ(QString::fromUtf8(leer(ini())), c.final_);
        // Only the last line is compared, because "primera" stands before it when the first run
        // wrote too.
        EXPECT_TRUE(mensajes().endsWith(QStringLiteral("#FALLA | siguiente")));
    }
}

TEST_F(LogIni, ALatin1FileIsReadAndRepairedAsUtf8)
{
    // In Latin-1 the ñ of this key is a single byte that does not form valid UTF-8 here. Reading
    // back 3 shows that the key was recognised, and the file is then saved as UTF-8 with the help
    // in front.
    const QString texto = global(QStringLiteral("Archivo_Texto_Tamaño_Maximo=3\r\n"));
    escribirIni(texto.toLatin1());
    TLogFile log(kRuta);
    EXPECT_TRUE(log.Escribir(logfile::ltForced, QStringLiteral("x")));
    EXPECT_EQ(log.TextWriter().Propiedades().MaxSize, 3);
    EXPECT_EQ(leer(ini()), (logfile::BloqueAyuda() + texto).toUtf8());
}

TEST_F(LogIni, WithoutACommonDirectoryNothingIsWrittenAndNothingBreaks)
{
    QTemporaryFile archivo;
    ASSERT_TRUE(archivo.open());
    // The folder would lie below a plain file, so it cannot be created, whatever rights the
    // account has.
    qputenv("FEAR_COMMON_DATA_DIR", (archivo.fileName() + QStringLiteral("/comun")).toUtf8());
    TLogFile log(kRuta);
    // Neither log takes the message: the text file has no folder and the default event level does
    // not admit ltFail. Escribir returns true when at least one takes it, as the forced message
    // below shows.
    EXPECT_FALSE(log.Escribir(logfile::ltFail, QStringLiteral("sin carpeta")));
    // An empty folder name joined to "Log.Ini" would give a relative path, and the file would land
    // in the working directory.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Log.Ini")));
    // The event log still gets what its default level lets through.
    EXPECT_TRUE(log.Escribir(logfile::ltForced, QStringLiteral("al visor")));
    EXPECT_EQ(eventos.eventos.size(), 1u);
}

}  // namespace
