/*
 * Loads a tab-separated message file into memory and looks up the text for an error number. leer
 * finds the two columns by the header and keeps the rows in file order; mensaje searches them
 * through filas and falls back to a general row. LeerMensajeError joins both steps and turns any
 * exception into a fixed text.
 */
#include "infra/TablaMensajes.h"

#include "infra/Excepciones.h"

#include <QFile>
#include <QStringList>

namespace infra {

TablaMensajes TablaMensajes::leer(const QString& ruta)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("No se puede abrir el archivo %1").arg(ruta));

    TablaMensajes tabla;
    qsizetype colCodigo = -1;
    qsizetype colMensaje = -1;
    bool hayEncabezado = false;
    QString texto = QString::fromUtf8(archivo.readAll());
    // A byte order mark left here would become part of the first header name, which would then not
    // be recognised.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    for (QString linea : lineas) {
        if (linea.endsWith(QLatin1Char('\r')))
            linea.chop(1);
        // Only the test trims; the line keeps its tabs, since an empty leading field must still
        // count as a column.
        if (linea.trimmed().isEmpty() || linea.startsWith(QLatin1Char('#')))
            continue;
        const QStringList campos = linea.split(QLatin1Char('\t'));
        if (!hayEncabezado) {
            colCodigo = campos.indexOf(QStringLiteral("ErrorCode"));
            colMensaje = campos.indexOf(QStringLiteral("Message"));
            if (colCodigo < 0 || colMensaje < 0)
                throw EReadError(QStringLiteral("El archivo %1 no es una tabla de mensajes").arg(ruta));
            hayEncabezado = true;
            continue;
        }
        Fila fila;
        // value() gives an empty text when a row has fewer fields than the header, so a short row
        // does not fail.
        fila.codigo = campos.value(colCodigo);
        fila.mensaje = campos.value(colMensaje);
        fila.mensaje.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        tabla.filas_.append(fila);
    }
    // Reached when the file is empty or holds only comments and blank lines.
    if (!hayEncabezado)
        throw EReadError(QStringLiteral("El archivo %1 no es una tabla de mensajes").arg(ruta));
    return tabla;
}

// The pointers refer to filas_ and hold only while this table exists unchanged.
QList<const TablaMensajes::Fila*> TablaMensajes::filas(const QString& codigo) const
{
    QList<const Fila*> encontradas;
    for (const Fila& fila : filas_)
        if (fila.codigo == codigo)
            encontradas.append(&fila);
    return encontradas;
}

QString TablaMensajes::mensaje(int numero) const
{
    QList<const Fila*> encontradas = filas(QString::number(numero));
    // A missing 1234 takes row 1000, a missing 150 or a negative number takes row 0.
    if (encontradas.isEmpty())
        encontradas = filas(QString::number(numero >= 1000 ? 1000 : 0));
    if (encontradas.isEmpty())
        throw Exception(QStringLiteral("Error en tabla de mensajes"));
    // Duplicates raise for the general rows as well, not just for the number asked.
    if (encontradas.size() > 1)
        throw Exception(QStringLiteral("Error mas de un mensaje corresponde al mismo codigo"));
    return encontradas.first()->mensaje;
}

QString LeerMensajeError(const QString& ruta, int numero)
{
    try {
        // The file is read again on each call. The text is returned by value, so it outlives the
        // temporary table.
        return TablaMensajes::leer(ruta).mensaje(numero);
    } catch (...) {
        return QStringLiteral("Falló la creación de la Excepción");
    }
}

}  // namespace infra
