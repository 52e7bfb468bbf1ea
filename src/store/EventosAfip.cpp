/*
 * Remembers announcements in a text file and tells which ones are new. Registrar reads the whole
 * file, compares the normalized texts and rewrites it only when something was added; Conocidos
 * reads it again for display.
 */
#include "store/EventosAfip.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace store {
namespace {

struct Linea {
    QDate fecha;
    QString evento;
};

// A file that cannot be opened, as before the first event, gives an empty list.
QList<Linea> leer(const QString& archivo)
{
    QList<Linea> r;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return r;
    while (!f.atEnd()) {
        const QString linea = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype tab = linea.indexOf(QLatin1Char('\t'));
        // Skips lines without a tab or with nothing before it.
        if (tab > 0)
            r.append({QDate::fromString(linea.left(tab), Qt::ISODate), linea.mid(tab + 1)});
    }
    return r;
}

}  // namespace

EventosAfip::EventosAfip(const QString& carpeta) : archivo_(QDir(carpeta).filePath(QStringLiteral("EventosAfip.txt")))
{}

QStringList EventosAfip::Registrar(const QString& eventos) const
{
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    QList<Linea> conocidos = leer(archivo_);
    QStringList nuevos;
    for (QString e : eventos.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Runs of whitespace become one blank, so spacing alone never makes an event new and no
        // tab enters the text.
        e = e.replace(blancos, QStringLiteral(" ")).trimmed();
        if (e.isEmpty() ||
            std::any_of(conocidos.begin(), conocidos.end(), [&](const Linea& l) { return l.evento == e; }))
            continue;
        // Added at once, so a repeat within the same answer is dropped too.
        conocidos.append({QDate::currentDate(), e});
        nuevos << e;
    }
    if (nuevos.isEmpty())
        return nuevos;
    // QSaveFile replaces the old file only on commit, so an interrupted write leaves the earlier
    // list whole.
    QSaveFile f(archivo_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        for (const Linea& l : conocidos)
            f.write((l.fecha.toString(Qt::ISODate) + QLatin1Char('\t') + l.evento + QLatin1Char('\n')).toUtf8());
        f.commit();
    }
    return nuevos;
}

QStringList EventosAfip::Conocidos() const
{
    QStringList r;
    for (const Linea& l : leer(archivo_))
        r << l.fecha.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + l.evento;
    return r;
}

}  // namespace store
