/*
 * Splits a voucher annex into three ANSI text files by the first character of each line. The CAE
 * and expiry come from the print variables before any file is opened, so an invalid expiry date
 * raises with nothing written. Header lines are saved as they are met, while detail lines gather
 * in one list saved after the loop.
 */
#include "emission/Anexos.h"

#include "infra/Excepciones.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>

namespace emission {

namespace {

// String indexes start at 0, so column 347 is index 346.
constexpr qsizetype kPosicionCae = 347 - 1;
constexpr qsizetype kAnchoCaeVencimiento = 22;

// The text after the first occurrence of `etiqueta` in any line, at most `ancho` characters.
QString valorVariable(const QStringList& variables, QLatin1StringView etiqueta, qsizetype ancho, bool* hallado)
{
    for (const QString& linea : variables) {
        const qsizetype i = linea.indexOf(etiqueta);
        // `hallado` tells a missing tag from one with nothing after it, as both give an empty
        // string.
        if (i >= 0) {
            *hallado = true;
            return linea.mid(i + etiqueta.size(), ancho);
        }
    }
    *hallado = false;
    return QString();
}

QByteArray ansi(const QString& texto)
{
    QStringEncoder cp1252("windows-1252");
    if (!cp1252.isValid())
        return texto.toLatin1();
    return cp1252.encode(texto);
}

void guardar(const QString& ruta, const QStringList& lineas)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw infra::EFCreateError(QStringLiteral("No se puede crear el archivo %1. %2").arg(ruta, f.errorString()));
    QString texto;
    for (const QString& l : lineas)
        texto += l + QStringLiteral("\r\n");
    const QByteArray bytes = ansi(texto);
    // Flushing here brings out buffered write errors while they can still be raised.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw infra::EWriteError(QStringLiteral("Error al escribir el archivo %1. %2").arg(ruta, f.errorString()));
}

}  // namespace

QString LeerCaeVariables(const QStringList& variables)
{
    bool hallado = false;
    return valorVariable(variables, QLatin1StringView("@AE="), 30, &hallado);
}

QString LeerVencimientoVariables(const QStringList& variables)
{
    bool hallado = false;
    const QString texto = valorVariable(variables, QLatin1StringView("@VO="), 10, &hallado);
    // A tag with no text after it passes this test and raises below; 05/03/2024 comes out as
    // 20240305.
    if (!hallado)
        return QString();
    const QDate fecha = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
    if (!fecha.isValid())
        throw infra::EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(texto));
    return fecha.toString(QStringLiteral("yyyyMMdd"));
}

ArchivosAnexos ArmarAnexos(const QString& anexo, const QStringList& variables, const QString& directorioSalida,
                           const QDate& hoy)
{
    const QString cae = LeerCaeVariables(variables);
    const QString vencimiento = LeerVencimientoVariables(variables);
    const QString sufijo = QLatin1Char('_') + hoy.toString(QStringLiteral("yyyyMM")) + QStringLiteral(".txt");
    const QDir directorio(directorioSalida);
    const auto ruta = [&](const char* base) { return directorio.filePath(QLatin1String(base) + sufijo); };

    ArchivosAnexos r;
    QStringList coleccion;
    static const QRegularExpression saltos(QStringLiteral("\r\n|\r|\n"));
    for (QString linea : anexo.split(saltos)) {
        if (linea.isEmpty())
            continue;
        switch (linea.at(0).unicode()) {
        case '1':
            // The collection keeps this line: detail lines that follow travel with it.
            coleccion = QStringList{linea};
            r.cabEmisor = ruta("CAB_ORIG_EMISOR");
            guardar(r.cabEmisor, coleccion);
            break;
        case '2':
            // A line too short for the reserved slot gets the CAE and expiry at its end.
            if (linea.size() > kPosicionCae)
                linea.remove(kPosicionCae, kAnchoCaeVencimiento);
            // A 400-character line loses 22 characters from index 346 and gets the new text there;
            // a 300-character line gets it at index 300. Later columns keep their place only when
            // CAE and expiry total 22 characters, such as 14 + 8.
            linea.insert(qMin(kPosicionCae, linea.size()), cae + vencimiento);
            r.cabCbte = ruta("CAB_ORIG_CBTE");
            guardar(r.cabCbte, QStringList{linea});
            // Lines collected before this header do not reach the detail file.
            coleccion.clear();
            break;
        case '3':
            coleccion << linea;
            break;
        default:
            break;
        }
    }
    r.det = ruta("DET_ORIG_CBTE");
    // Written even when the list is empty, which leaves an empty file.
    guardar(r.det, coleccion);
    return r;
}

}  // namespace emission
