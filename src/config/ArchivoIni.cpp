/*
 * Reads and changes INI files as lists of lines, with nothing but the path kept between calls.
 * Each lookup loads the file again, so changes made elsewhere show up on the next call. A lookup
 * first finds the range of lines of the section and then compares key names inside it. A write
 * loads the lines, changes or adds what it needs and saves the whole file, which keeps comments
 * and order. No lock is taken here, so threads writing the same file must take turns on their own.
 */
#include "config/ArchivoIni.h"

#include "infra/Excepciones.h"
#include "log/IniText.h"

#include <QFileInfo>

namespace config {

namespace {

bool esSeccion(const QString& linea, QString* nombre = nullptr)
{
    const QString t = linea.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype fin = t.indexOf(QLatin1Char(']'));
    if (fin < 0)
        return false;
    // Text after "]" is ignored and blanks inside the brackets are trimmed: "[ Datos ] x" names
    // the section "Datos".
    if (nombre)
        *nombre = t.mid(1, fin - 1).trimmed();
    return true;
}

bool esComentario(const QString& linea)
{
    const QString t = linea.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1Char(';'));
}

QString claveDe(const QString& linea)
{
    const qsizetype igual = linea.indexOf(QLatin1Char('='));
    return (igual < 0 ? linea : linea.left(igual)).trimmed();
}

QString valorDe(const QString& linea)
{
    const qsizetype igual = linea.indexOf(QLatin1Char('='));
    // Only the first "=" separates, so a value may contain more of them: "a=b=c" has the value
    // "b=c".
    return igual < 0 ? QString() : linea.mid(igual + 1).trimmed();
}

// Index range [desde, hasta) of the body of the first section `seccion`; desde -1 when absent.
std::pair<qsizetype, qsizetype> cuerpo(const QStringList& lineas, const QString& seccion)
{
    qsizetype desde = -1;
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        QString nombre;
        if (!esSeccion(lineas[i], &nombre))
            continue;
        // The next header of any name ends the range, so a repeated section is not merged. For
        // "[A]", "x=1", "[B]", looking for A gives the range 1 to 2.
        if (desde >= 0)
            return {desde, i};
        if (nombre.compare(seccion, Qt::CaseInsensitive) == 0)
            desde = i + 1;
    }
    return {desde, lineas.size()};
}

}  // namespace

TArchivoIni::TArchivoIni(QString ruta) : ruta_(std::move(ruta)) {}

bool TArchivoIni::ExisteArchivo() const { return QFileInfo(ruta_).isFile(); }

QStringList TArchivoIni::leerLineas() const
{
    if (!ExisteArchivo())
        return {};
    QString texto = logfile::readTextFile(ruta_);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lineas = texto.split(QLatin1Char('\n'));
    // The final line break leaves an empty last piece. If it stayed, every write would add a blank
    // line, since Escribir appends its own line break.
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return lineas;
}

QStringList TArchivoIni::LineasSeccion(const QString& seccion) const
{
    const QStringList lineas = leerLineas();
    const auto [desde, hasta] = cuerpo(lineas, seccion);
    QStringList resultado;
    if (desde < 0)
        return resultado;
    for (qsizetype i = desde; i < hasta; ++i) {
        if (esComentario(lineas[i]) || !lineas[i].contains(QLatin1Char('=')))
            continue;
        // The line is rebuilt without the blanks around its parts: " Puerto = 80" becomes
        // "Puerto=80".
        resultado << claveDe(lineas[i]) + QLatin1Char('=') + valorDe(lineas[i]);
    }
    return resultado;
}

bool TArchivoIni::ExisteClave(const QString& seccion, const QString& clave) const
{
    for (const QString& linea : LineasSeccion(seccion))
        if (claveDe(linea).compare(clave, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TArchivoIni::Leer(const QString& seccion, const QString& clave, const QString& defecto) const
{
    // The first matching key wins, and a key present without a value gives an empty text, not
    // `defecto`.
    for (const QString& linea : LineasSeccion(seccion))
        if (claveDe(linea).compare(clave, Qt::CaseInsensitive) == 0)
            return valorDe(linea);
    return defecto;
}

bool TArchivoIni::LeerLogico(const QString& seccion, const QString& clave, bool defecto) const
{
    bool ok = false;
    const int n = Leer(seccion, clave).toInt(&ok);
    return ok ? n != 0 : defecto;
}

void TArchivoIni::Escribir(const QString& seccion, const QString& clave, const QString& valor)
{
    QStringList lineas = leerLineas();
    const QString nueva = clave + QLatin1Char('=') + valor;
    const auto [desde, hasta] = cuerpo(lineas, seccion);
    // This also covers a missing file, which has no lines: it is created with just this section
    // and key.
    if (desde < 0) {
        lineas << QLatin1Char('[') + seccion + QLatin1Char(']') << nueva;
    } else {
        qsizetype donde = -1;
        qsizetype ultima = desde - 1;  // last key line of the section
        // `ultima` starts on the header, so an empty section gets its key right below it. For
        // "[A]", "x=1", "", "[B]", a new key of A goes in at index 2, before the blank line that
        // separates the sections.
        for (qsizetype i = desde; i < hasta; ++i) {
            if (esComentario(lineas[i]))
                continue;
            ultima = i;
            if (donde < 0 && claveDe(lineas[i]).compare(clave, Qt::CaseInsensitive) == 0)
                donde = i;
        }
        if (donde >= 0)
            lineas[donde] = nueva;
        else
            lineas.insert(ultima + 1, nueva);
    }
    // Every line is written with a CRLF ending, whichever ending it had before.
    if (!logfile::writeTextFile(ruta_, lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")))
        throw infra::EWriteError(QStringLiteral("No se pudo escribir el archivo ") + ruta_);
}

}  // namespace config
