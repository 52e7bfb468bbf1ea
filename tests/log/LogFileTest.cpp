/*
 * Runs the log from its INI settings to the lines on disk. Most tests write an INI, build a
 * TLogFile, send messages through Escribir and compare the result with the file, so the INI has to
 * be in place before the log is built. Escribir returns whether the message was written, which
 * lets a test tell a filtered or failed message from a written one. The last tests cover the log
 * shared by the whole program, which Log returns and ReiniciarParaPruebas discards, and the host
 * process in which no log is created.
 */
#include "LogFixture.h"

#include "infra/Excepciones.h"
#include "log/LogFile.h"
#include "log/NvApplication.h"

#include <QFileInfo>

#include <stdexcept>

using logfile::TLogFile;
using namespace logfile;
using namespace logtest;

namespace {

class LogFile : public LogFixture {};

TEST_F(LogFile, TheDefaultLevelWritesOnlyForcedFailuresAndExceptions)
{
    TLogFile log(kRuta);
    QStringList esperados;
    for (int i = 0; i < kCantidadTiposLog; ++i) {
        const auto tipo = static_cast<TLogType>(i);
        // With no level configured, just these three types get through; the remaining ones must
        // return false and leave no line.
        const bool pasa = tipo == ltForced || tipo == ltFail || tipo == ltError;
        SCOPED_TRACE(NombreTipo(tipo).toStdString());
        EXPECT_EQ(log.Escribir(tipo, QStringLiteral("mensaje %1").arg(i)), pasa);
        if (pasa)
            esperados << Etiqueta(tipo) + QStringLiteral(" | mensaje %1").arg(i);
    }
    EXPECT_EQ(mensajes(), esperados);
    // Spells the lines out literally, so a wrong label from Etiqueta cannot agree with itself
    // unnoticed.
    EXPECT_EQ(esperados, (QStringList{"FORZADO | mensaje 0", "#FALLA | mensaje 1", "#EXCEP | mensaje 2"}));
}

TEST_F(LogFile, TheLastSectionDecidesWhetherTheLogIsActive)
{
    // Only the section named after the program plus an underscore can switch the log off. When
    // that section exists without the key, the 0 in GLOBAL is not inherited and the log stays
    // active. A value that is not a number also counts as active.
    const struct {
        const char* caso;
        QString secciones;
        bool activo;
    } casos[] = {
        {"GLOBAL apagado", QStringLiteral("Debug_Activo=0\r\n"), true},
        {"programa apagado", QStringLiteral("[FacturaElectronicaAR]\r\nDebug_Activo=0\r\n"), true},
        {"programa_ apagado", QStringLiteral("[FacturaElectronicaAR_]\r\nDebug_Activo=0\r\n"), false},
        {"programa_ sin la clave",
         QStringLiteral("Debug_Activo=0\r\n[facturaelectronicaar_]\r\nArchivo_Texto_Nivel=1\r\n"), true},
        {"programa_ no numérico", QStringLiteral("[FacturaElectronicaAR_]\r\nDebug_Activo=no\r\n"), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A file left by the previous case would make the existence check below pass or fail for
        // the wrong reason.
        QFile::remove(archivoLog());
        escribirIni(global(c.secciones));
        TLogFile log(kRuta);
        EXPECT_EQ(log.Escribir(ltForced, QStringLiteral("hola")), c.activo);
        EXPECT_EQ(log.Activo(), c.activo);
        EXPECT_EQ(QFileInfo::exists(archivoLog()), c.activo);
    }
    // Four of the five cases are active, and each adds one event; the inactive one adds none.
    EXPECT_EQ(eventos.eventos.size(), 4u);
}

TEST_F(LogFile, AProgramSectionResetsWhatItLeavesOutButTheFolderAndName)
{
    // GLOBAL sets level 7, size 5 and viewer level 2, but the program section names only the
    // indentation. The others therefore return to their defaults of 1, 1024 and 2048, while folder
    // and file name survive from GLOBAL.
    escribirIni(global(QStringLiteral("Archivo_Texto_Nivel=7\r\nArchivo_Texto_Nombre=comun.log\r\n"
                                      "Archivo_Texto_Tamaño_Maximo=5\r\nVisor_Sucesos_Nivel=2\r\n"
                                      "[FACTURAELECTRONICAAR]\r\nARCHIVO_TEXTO_IDENTACION=\"--\"\r\n")));
    TLogFile log(kRuta);
    // Level 7 would let a start message through; its rejection shows that the reset level is the
    // one applied.
    EXPECT_FALSE(log.Escribir(ltStart, QStringLiteral("no pasa")));
    EXPECT_TRUE(log.Escribir(ltFail, QStringLiteral("pasa")));

    const TPropertyTextWriter& texto = log.TextWriter().Propiedades();
    EXPECT_EQ(texto.Level, 1);
    EXPECT_EQ(texto.MaxSize, 1024);
    EXPECT_EQ(texto.Tabs, QStringLiteral("--"));
    EXPECT_EQ(texto.Path, logs());
    EXPECT_EQ(texto.FileName, QStringLiteral("comun.log"));
    EXPECT_FALSE(texto.ShowProcessName);
    EXPECT_EQ(log.ViewWriter().Propiedades().Level, 2048);
    EXPECT_EQ(lineas(logs() + QStringLiteral("comun.log")).size(), 1);
}

TEST_F(LogFile, LineLayoutWithProgramAndUser)
{
    const QString usuario = TNvApplication::UsuarioWindows() + QStringLiteral(" | ");
    // Only the last part of a configured name is used, whichever slash separates it, so the first
    // case still writes comun.log in the normal log folder. The user appears for the value 1 and
    // not for 2.
    const struct {
        const char* caso;
        QString secciones;
        QString prefijo;
    } casos[] = {
        // Naming the file in GLOBAL shows which program wrote each line.
        {"nombre en GLOBAL",
         QStringLiteral("Archivo_Texto_Nombre=otra/carpeta\\comun.log\r\narchivo_texto_mostrar_usuario=1\r\n"),
         QStringLiteral("FacturaElectronicaAR.exe | ") + usuario},
        {"nombre en la sección del programa",
         QStringLiteral("[FacturaElectronicaAR]\r\nArchivo_Texto_Nombre=comun.log\r\n"
                        "Archivo_Texto_Mostrar_Usuario=1\r\n"),
         usuario},
        {"sin usuario", QStringLiteral("Archivo_Texto_Nombre=comun.log\r\nArchivo_Texto_Mostrar_Usuario=2\r\n"),
         QStringLiteral("FacturaElectronicaAR.exe | ")},
    };
    const QString comun = logs() + QStringLiteral("comun.log");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // All the cases write to the same file, so it is cleared for the single-line check.
        QFile::remove(comun);
        escribirIni(global(c.secciones));
        TLogFile log(QStringLiteral("/opt/brisa/FacturaElectronicaAR.exe"));
        ASSERT_TRUE(log.Escribir(ltError, QStringLiteral("TdmFacturaElectronicaAR.ObtenerCAE:sin respuesta")));
        const QStringList l = lineas(comun);
        ASSERT_EQ(l.size(), 1);
        EXPECT_EQ(sinFecha(l[0]),
                  c.prefijo + QStringLiteral("#EXCEP | TdmFacturaElectronicaAR.ObtenerCAE:sin respuesta"));
    }
}

TEST_F(LogFile, NestedOperationsIndentByDepth)
{
    escribirIni(global(QStringLiteral("Archivo_Texto_Nivel=7\r\nArchivo_Texto_Identacion=\"..\"\r\n")));
    TLogFile log(kRuta);
    // A start line is indented by the operations already open, and its exit line matches it. B
    // starts inside A and gets one "..", and so does the failure inside B. Once A has closed, C is
    // back at the margin.
    const std::pair<TLogType, const char*> pasos[] = {
        {ltStart, "A"}, {ltStart, "B"}, {ltFail, "falla en B"}, {ltDown, "B"},
        {ltDown, "A"},  {ltStart, "C"}, {ltDown, "C"},
    };
    for (const auto& [tipo, texto] : pasos)
        ASSERT_TRUE(log.Escribir(tipo, QString::fromUtf8(texto)));
    EXPECT_EQ(mensajes(), (QStringList{"INICIO | A", "INICIO | ..B", "#FALLA | ..falla en B", "SALIDA | ..B",
                                       "SALIDA | A", "INICIO | C", "SALIDA | C"}));
}

TEST_F(LogFile, ABigFileIsSetAsideBeforeTheNextLine)
{
    const struct {
        // The limit is in units of 1024 bytes and must be exceeded: 1024 × 1024 = 1048576 stays,
        // one byte more is set aside. Zero or a negative value means no limit.
        qint64 tamano;
        int maximo;
        bool aparta;
    } casos[] = {
        {1048577, 1024, true}, {1048576, 1024, false}, {5000, 0, false}, {5000, -1, false}, {1025, 1, true},
    };
    const QString bak = logs() + kPrograma + QStringLiteral(".bak");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tamano);
        escribirIni(global(QStringLiteral("Archivo_Texto_Tamaño_Maximo=%1\r\n").arg(c.maximo)));
        {
            // The inner block closes both files before the log runs, which flushes the old
            // backup's text and leaves neither file held open.
            QFile f(archivoLog());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(f.resize(c.tamano));
            QFile viejo(bak);
            ASSERT_TRUE(viejo.open(QIODevice::WriteOnly | QIODevice::Truncate));
            viejo.write("bak anterior");
        }
        TLogFile log(kRuta);
        ASSERT_TRUE(log.Escribir(ltForced, QStringLiteral("nueva")));
        if (c.aparta) {
            // The backup now has the size of the big log, so it replaced the earlier .bak instead
            // of being added to it.
            EXPECT_EQ(QFileInfo(bak).size(), c.tamano);
            EXPECT_EQ(mensajes(), QStringList{"FORZADO | nueva"});
        } else {
            EXPECT_EQ(leer(bak), QByteArray("bak anterior"));
            // Without a move, the new line is appended and the old backup is untouched.
            EXPECT_GT(QFileInfo(archivoLog()).size(), c.tamano);
        }
    }
}

TEST_F(LogFile, ABlankMessageWritesNothing)
{
    TLogFile log(kRuta);
    // A message of blanks only is refused even for a type that passes the level, and so is an
    // empty one of the forced type. Neither creates the file nor raises an event.
    EXPECT_FALSE(log.Escribir(ltFail, QStringLiteral(" \t ")));
    EXPECT_FALSE(log.Escribir(ltForced, QString()));
    EXPECT_FALSE(QFileInfo::exists(archivoLog()));
    EXPECT_TRUE(eventos.eventos.empty());
}

TEST_F(LogFile, AMissingOrUnusableLogFolderWritesNothing)
{
    const QString falta = env.raiz() + QStringLiteral("/no/existe");
    escribirIni(QStringLiteral("[GLOBAL]\r\nArchivo_Texto_Directorio=") + falta);
    {
        TLogFile log(kRuta);
        EXPECT_FALSE(log.Escribir(ltFail, QStringLiteral("perdido")));
        // The log does not create a configured folder that is missing; the message is simply lost
        // and the caller gets false.
        EXPECT_FALSE(QFileInfo::exists(falta));
    }
    // The log file's name is taken by a folder: every attempt fails.
    escribirIni(global());
    ASSERT_TRUE(QDir().mkpath(archivoLog()));
    TLogFile log(kRuta);
    EXPECT_FALSE(log.Escribir(ltFail, QStringLiteral("perdido")));
    EXPECT_TRUE(QFileInfo(archivoLog()).isDir());
}

TEST_F(LogFile, ExceptionsAreWrittenWithTheirClassAndMessage)
{
    TLogFile log(kRuta);
    // An EQuil is reported under its own class name, while a standard exception appears under the
    // general name Exception.
    const infra::EQuil propia(QStringLiteral("Sin conexión"));
    const std::runtime_error ajena("disco lleno");
    EXPECT_TRUE(log.EscribirExcepcion(ltError, QStringLiteral("Imprimir"), propia));
    EXPECT_TRUE(log.EscribirExcepcion(ltError, QStringLiteral("Enviar"), ajena));
    EXPECT_EQ(mensajes(), (QStringList{"#EXCEP | Imprimir(Excepción: EQuil - Sin conexión)",
                                       "#EXCEP | Enviar(Excepción: Exception - disco lleno)"}));
}

TEST_F(LogFile, TheProgramsLogIsOneAndCanBeStartedAgain)
{
    // Drops any log an earlier test may have started, so that this one is built with the current
    // settings.
    TLogFile::ReiniciarParaPruebas();
    TLogFile* log = Log();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(log->NombrePrograma(), QStringLiteral("log_tests"));
    EXPECT_TRUE(Escribir(ltForced, QStringLiteral("primera")));
    const QString primero = logs() + QStringLiteral("log_tests.log");
    EXPECT_EQ(lineas(primero).size(), 1);

    // Settings are kept for the run: a new common folder is not seen until the log starts again.
    testsupport::EntornoAislado otro;
    const QString segundo = otro.commonDataDir() + QStringLiteral("/Norvel/Logs/log_tests.log");
    EXPECT_TRUE(Escribir(ltForced, QStringLiteral("segunda")));
    // The second line still lands in the first folder, although the common folder has already
    // changed.
    EXPECT_EQ(lineas(primero).size(), 2);
    TLogFile::ReiniciarParaPruebas();
    // The first write after the restart builds the log again without a call to Log, and now finds
    // the new folder.
    EXPECT_TRUE(EscribirExcepcion(ltError, QStringLiteral("tercera"), std::runtime_error("x")));
    EXPECT_EQ(lineas(primero).size(), 2);
    EXPECT_EQ(lineas(segundo).size(), 1);
    // Leaves no shared log tied to this test's folders for whatever runs next.
    TLogFile::ReiniciarParaPruebas();
}

TEST(LogFileHost, NoLogInsideTheComSurrogate)
{
    // The host is recognised by its file name without regard to case, but the extension counts:
    // plain dllhost still gets a log. Code that calls Crear must therefore accept a null result.
    EXPECT_EQ(TLogFile::Crear(QStringLiteral("C:/Windows/System32/DllHost.EXE")), nullptr);
    EXPECT_NE(TLogFile::Crear(QStringLiteral("/usr/bin/dllhost")), nullptr);
}

}  // namespace
