/*
 * Exercises the trace writers by changing their settings and then reading back what reached the
 * disk. The configurar call takes the folder for filtered traces, the category filter and the
 * folder for debug traces, in that order, and an empty folder leaves that trace off. Whether
 * tracing is on is remembered when the settings are read, so a later escribir on the settings does
 * not switch it on until LeerConfiguracionTrazas runs. The machine name that goes into a line
 * comes from NombreEquipo, which has its own test.
 */
#include "infra/Trazas.h"
#include "support/EntornoTrazas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace infra;

namespace {

class TrazasTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for every test, so no test shares this member with
    // another.
    EntornoTrazas trazas_;
};

}  // namespace

TEST_F(TrazasTest, LineaDeDepuracion)
{
    const QString dir = trazas_.carpeta(QStringLiteral("depuracion"));
    trazas_.configurar(QString(), QString(), dir);

    EscribirLogDepuracion(QStringLiteral("CierreCorrecto"), QStringLiteral("1;1234"));
    EscribirLogDepuracion(QStringLiteral("Segunda"), QStringLiteral("línea"));

    // Opened without the Text flag so that the \r\n endings reach the comparison unchanged on
    // every platform.
    QFile archivo(QDir(dir).filePath(QStringLiteral("Log.log")));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QString contenido = QString::fromUtf8(archivo.readAll());
    QString equipo;
    NombreEquipo(equipo);
    // A line starts with date, time and milliseconds, then machine and program path, each closed
    // by a semicolon. The last two are escaped because a dot in a host name or path would
    // otherwise match any character.
    const QString inicio = QStringLiteral("\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d\\d\\d;") +
                           QRegularExpression::escape(equipo + QLatin1Char(';') +
                                                      QCoreApplication::applicationFilePath() + QLatin1Char(';'));
    // The anchors make the two calls account for the whole file, in call order. The message
    // "1;1234" keeps its own semicolon, so a message is not limited to one field.
    const QRegularExpression esperado(QStringLiteral("^") + inicio + QStringLiteral("CierreCorrecto;1;1234\r\n") +
                                      inicio + QStringLiteral("Segunda;línea\r\n$"));
    EXPECT_TRUE(esperado.match(contenido).hasMatch()) << contenido.toStdString();
}

TEST_F(TrazasTest, ApagadasSinCarpeta)
{
    const QString dir = trazas_.carpeta(QStringLiteral("trazas"));
    trazas_.configurar(QString(), QString(), QString());

    EscribirLogDepuracion(QStringLiteral("t"), QStringLiteral("x"));
    EscribirLogFiltrado(QStringLiteral("t"), QStringLiteral("x"), QString());

    // Switches changed after they were read do not count until they are read again.
    trazas_.escribir(QStringLiteral("QuilErrorPath"), dir);
    trazas_.escribir(QStringLiteral("QuilLogPath"), dir);
    EscribirLogDepuracion(QStringLiteral("t"), QStringLiteral("x"));
    EscribirLogFiltrado(QStringLiteral("t"), QStringLiteral("x"), QString());
    // The folder must still be missing here: carpeta only supplies a path, and neither writer may
    // create it while its trace is off.
    EXPECT_FALSE(QDir(dir).exists());

    LeerConfiguracionTrazas();
    EscribirLogDepuracion(QStringLiteral("t"), QStringLiteral("x"));
    // One line, not two: the debug call made before the settings were read again was dropped, not
    // kept for later.
    EXPECT_EQ(EntornoTrazas::lineas(dir).size(), 1);
}

TEST_F(TrazasTest, CarpetaLimpiadaYCreada)
{
    const QString base = trazas_.carpeta(QStringLiteral("base"));
    // Outer blanks, quotes and the characters < > | are removed from the setting, so this text
    // ends up as base/nuevo/sub. Neither of those two levels exists beforehand, so the first write
    // has to create both.
    trazas_.configurar(QString(), QString(), QStringLiteral("  \"") + base + QStringLiteral("/nue>vo/su<b|\"  "));

    EscribirLogDepuracion(QStringLiteral("t"), QStringLiteral("x"));

    EXPECT_EQ(EntornoTrazas::lineas(base + QStringLiteral("/nuevo/sub")).size(), 1);
}

TEST_F(TrazasTest, CarpetaImposibleNoEscribeNiFalla)
{
    const QString archivo = trazas_.carpeta(QStringLiteral("archivo"));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A regular file stands where the parent folder should be, so the subfolder cannot be created.
    // Both writers must swallow that failure and return normally.
    trazas_.configurar(archivo + QStringLiteral("/sub"), QString(), archivo + QStringLiteral("/sub"));

    EXPECT_NO_THROW(EscribirLogDepuracion(QStringLiteral("t"), QStringLiteral("x")));
    EXPECT_NO_THROW(EscribirLogFiltrado(QStringLiteral("t"), QStringLiteral("x"), QString()));
    EXPECT_FALSE(QDir(archivo + QStringLiteral("/sub")).exists());
}

TEST_F(TrazasTest, FiltroPorCategoria)
{
    // The results fit a case-sensitive search for the whole filter inside the category. "I" is
    // found in "TI", so the line is written; "TI;OR" is not a list of two categories and is not
    // found in "TI". An empty filter lets everything through.
    const struct {
        const char* filtro;
        const char* categoria;
        bool escrita;
    } casos[] = {
        {"", "", true},         {"", "OR", true},  {"TI", "TI", true}, {"TI", "OR", false}, {"TI;OR", "TI", false},
        {"TI;OR", "OR", false}, {"TI", "", false}, {"I", "TI", true},  {"ti", "TI", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.filtro) + " / " + c.categoria);
        // The name joins filter and category, as in TI_OR, so that lines written by an earlier
        // case are not counted in this one.
        const QString dir =
            trazas_.carpeta(QString::fromLatin1(c.filtro) + QStringLiteral("_") + QString::fromLatin1(c.categoria));
        trazas_.configurar(dir, QString::fromLatin1(c.filtro), QString());

        EscribirLogFiltrado(QStringLiteral("Tiempos"), QStringLiteral("actSalir 12"), QString::fromLatin1(c.categoria));

        const QStringList lineas = EntornoTrazas::lineas(dir);
        EXPECT_EQ(lineas.size(), c.escrita ? 1 : 0);
        if (c.escrita) {
            EXPECT_TRUE(lineas.first().endsWith(QStringLiteral(";Tiempos;actSalir 12")));
        }
    }
}

TEST_F(TrazasTest, TrazaFiltradaUsaLaCarpetaDelRegistroEnEseMomento)
{
    const QString primera = trazas_.carpeta(QStringLiteral("primera"));
    const QString segunda = trazas_.carpeta(QStringLiteral("segunda"));
    trazas_.configurar(primera, QString(), QString());

    trazas_.escribir(QStringLiteral("QuilLogPath"), segunda);
    // Tracing was switched on with the first folder, yet the line goes to the second: the path is
    // looked up at each write, unlike the on/off state.
    EscribirLogFiltrado(QStringLiteral("t"), QStringLiteral("x"), QString());

    EXPECT_TRUE(EntornoTrazas::lineas(primera).isEmpty());
    EXPECT_EQ(EntornoTrazas::lineas(segunda).size(), 1);
}

TEST(NombreEquipo, LlenaSoloUnTextoVacio)
{
    QString nombre;
    NombreEquipo(nombre);
    // The name is cut to 49 characters, so a longer host name is compared by its beginning only.
    EXPECT_EQ(nombre, QSysInfo::machineHostName().left(49));
    EXPECT_FALSE(nombre.isEmpty());

    // A text that already holds something is left alone, so callers can pass a name of their own.
    QString dado = QStringLiteral("OTRO");
    NombreEquipo(dado);
    EXPECT_EQ(dado, QStringLiteral("OTRO"));
}
