/*
 * Checks the lookup of error texts by number in a tab-separated file. Most tests write a small
 * file in a temporary folder and read it in two ways: through TablaMensajes, which throws when
 * reading or searching fails, and through LeerMensajeError, which turns the same failures into one
 * fixed text. The last test leaves the temporary files aside and goes through the installed table,
 * so a number without its row is noticed there.
 */
#include "infra/TablaMensajes.h"
#include "infra/Excepciones.h"
#include "infra/TraduccionErrores.h"
#include "support/QtPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace infra;

namespace {

// What LeerMensajeError returns when the file cannot be read or the search fails; it does not let
// the exception out.
const QString kFallo = QStringLiteral("Falló la creación de la Excepción");

class TablaMensajesTest : public ::testing::Test {
protected:
    // The name is the same on each call, so a new case replaces the file of the one before. The
    // local QFile closes on return, which puts the content on disk before the caller reads it.
    QString escribir(const QByteArray& contenido)
    {
        const QString ruta = dir_.filePath(QStringLiteral("Quil_msg.atg"));
        QFile archivo(ruta);
        EXPECT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        archivo.write(contenido);
        return ruta;
    }

    QTemporaryDir dir_;
};

}  // namespace

TEST_F(TablaMensajesTest, FilaPropiaOFilaDeRespaldo)
{
    // The codes 5 and 05 do not count as duplicates: 5 finds its row and raises no error. Two rows
    // with 7 do.
    const QString ruta = escribir("ErrorCode\tMessage\n"
                                  "0\tError general\n"
                                  "5\tCinco\n"
                                  "05\tCinco con cero\n"
                                  "1000\tError de la aplicación\n"
                                  "1500\tMil quinientos\n"
                                  "7\tSiete\n"
                                  "7\tSiete otra vez\n");
    // A number without a row goes to row 0 when it is below 1000, negatives included, and to row
    // 1000 from there up: 999 gives the general text and 1001 the application's.
    const struct {
        int numero;
        QString esperado;
    } casos[] = {
        {5, QStringLiteral("Cinco")},
        {6, QStringLiteral("Error general")},
        {999, QStringLiteral("Error general")},
        {-3, QStringLiteral("Error general")},
        {1000, QStringLiteral("Error de la aplicación")},
        {1500, QStringLiteral("Mil quinientos")},
        {1001, QStringLiteral("Error de la aplicación")},
        {7, kFallo},  // two rows share the code
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(LeerMensajeError(ruta, c.numero), c.esperado);
    }
}

TEST_F(TablaMensajesTest, ErroresDeLaBusqueda)
{
    const struct {
        const char* descripcion;
        QByteArray contenido;
        int numero;
        QString error;
    } casos[] = {
        {"no row and no fallback row", "ErrorCode\tMessage\n5\tCinco\n", 4,
         QStringLiteral("Error en tabla de mensajes")},
        {"no row and no row 1000", "ErrorCode\tMessage\n0\tGeneral\n", 2000,
         QStringLiteral("Error en tabla de mensajes")},
        {"1000 without its row", "ErrorCode\tMessage\n0\tGeneral\n", 1000,
         QStringLiteral("Error en tabla de mensajes")},
        {"duplicated code", "ErrorCode\tMessage\n0\tGeneral\n9\tA\n9\tB\n", 9,
         QStringLiteral("Error mas de un mensaje corresponde al mismo codigo")},
        {"duplicated fallback row", "ErrorCode\tMessage\n0\tA\n0\tB\n", 3,
         QStringLiteral("Error mas de un mensaje corresponde al mismo codigo")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descripcion);
        const QString ruta = escribir(c.contenido);
        // Reading accepts missing and repeated rows; the error comes out of mensaje, so this call
        // stays outside the try. A number such as 2000 does not go on to row 0 when row 1000 is
        // missing.
        const TablaMensajes tabla = TablaMensajes::leer(ruta);
        try {
            tabla.mensaje(c.numero);
            // This failure does not end the test, so the check after the try still runs.
            ADD_FAILURE() << "no error raised";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.error);
        }
        EXPECT_EQ(LeerMensajeError(ruta, c.numero), kFallo);
    }
}

TEST_F(TablaMensajesTest, ArchivoFaltanteOSinEncabezado)
{
    const QString faltante = dir_.filePath(QStringLiteral("no_existe.atg"));
    EXPECT_THROW(TablaMensajes::leer(faltante), EFOpenError);
    EXPECT_EQ(LeerMensajeError(faltante, 0), kFallo);

    // The header is required: a file that starts with data, names the code column differently, has
    // just comments or is empty raises a read error, which is a different class from that of a
    // missing file.
    for (const QByteArray& contenido : {QByteArray("0\tGeneral\n"), QByteArray("Codigo\tMessage\n0\tGeneral\n"),
                                        QByteArray("# solo comentarios\n"), QByteArray()}) {
        SCOPED_TRACE(contenido.toStdString());
        const QString ruta = escribir(contenido);
        EXPECT_THROW(TablaMensajes::leer(ruta), EReadError);
        EXPECT_EQ(LeerMensajeError(ruta, 0), kFallo);
    }
}

TEST_F(TablaMensajesTest, FormatoDelArchivo)
{
    // Byte order mark, comments, blank lines, CRLF endings, fields in another order with
    // one more, and "\n" inside a message.
    const QString ruta = escribir("\xEF\xBB\xBF# Tabla de prueba\r\n"
                                  "\r\n"
                                  "Message\tNivel\tErrorCode\r\n"
                                  "# 3\tcomentado\t3\r\n"
                                  "Primera línea\\nsegunda línea\t1\t3\r\n"
                                  "General\t0\t0\r\n");
    // The file holds a backslash and an n, which come back as a real line break. The code is the
    // last field here, so a carriage return left on it would spoil the match, and the commented
    // row would repeat code 3 if it were not skipped.
    EXPECT_EQ(LeerMensajeError(ruta, 3), QStringLiteral("Primera línea\nsegunda línea"));
    EXPECT_EQ(LeerMensajeError(ruta, 4), QStringLiteral("General"));
}

// Every number the translation can give has one row of its own in the shipped table.
TEST(TablaMensajesInstalada, TieneUnaFilaPorCadaNumero)
{
    std::vector<int> numeros = {0, 1000, 164, 174, 175, 255, 256, 257};
    // Both ends are included. Numbers in the gaps, such as 208, are not asked for.
    const std::pair<int, int> rangos[] = {{1, 96}, {107, 133}, {142, 161}, {176, 207}, {209, 253}};
    for (const auto& [desde, hasta] : rangos)
        for (int n = desde; n <= hasta; ++n)
            numeros.push_back(n);

    const TablaMensajes tabla = TablaMensajes::leer(RutaTablaMensajes());
    // A missing row below 1000 would quietly give this text and not an error, so each other number
    // is also compared with it.
    const QString general = tabla.mensaje(0);
    for (const int n : numeros) {
        SCOPED_TRACE(n);
        QString texto;
        ASSERT_NO_THROW(texto = tabla.mensaje(n));
        EXPECT_FALSE(texto.trimmed().isEmpty());
        if (n != 0) {
            EXPECT_NE(texto, general);
        }
    }
}
