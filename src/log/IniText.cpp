/*
 * Holds an INI text as a list of lines and answers questions by scanning it again each time,
 * without building an index. Editing only drops lines, so what remains is written back unchanged
 * apart from its line endings. The two file functions load and save such a text and report failure
 * by their flag or result, not by an exception.
 */
#include "log/IniText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace logfile {

namespace {

// The name of a header line, or a null text for any other line.
QString nombreSeccion(const QString& line)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return {};
    return t.mid(1, t.size() - 2).trimmed();
}

bool mismoNombre(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

IniText::IniText(const QString& text)
{
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines_ = normal.split(QLatin1Char('\n'));
    // A text that ends in a line break splits into one empty item too many: "a\n" gives "a" and
    // "". Dropping it keeps text() from adding a blank line at each rewrite.
    if (!lines_.isEmpty() && lines_.constLast().isEmpty())
        lines_.removeLast();
}

QStringList IniText::sections() const
{
    QStringList result;
    for (const QString& line : lines_) {
        const QString name = nombreSeccion(line);
        if (!name.isNull())
            result << name;
    }
    return result;
}

bool IniText::hasSection(const QString& name) const { return sections().contains(name, Qt::CaseInsensitive); }

QString IniText::value(const QString& section, const QString& key) const
{
    bool dentro = false;
    bool vista = false;
    for (const QString& line : lines_) {
        const QString name = nombreSeccion(line);
        if (!name.isNull()) {
            // The first matching section has ended, so a later section of the same name is not
            // searched.
            if (vista)
                break;
            dentro = vista = mismoNombre(name, section);
            continue;
        }
        const QString t = line.trimmed();
        if (!dentro || t.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype igual = t.indexOf(QLatin1Char('='));
        // A line that starts with "=" has no key and is skipped. Only the first "=" separates, so
        // "k=a=b" gives "a=b".
        if (igual > 0 && mismoNombre(t.left(igual).trimmed(), key))
            return t.mid(igual + 1).trimmed();
    }
    return {};
}

// Removes each section of that name, repeated ones included, with the lines up to the next header.
// Lines before the first header are kept.
void IniText::removeSection(const QString& name)
{
    QStringList kept;
    bool borrando = false;
    for (const QString& line : lines_) {
        const QString header = nombreSeccion(line);
        if (!header.isNull())
            borrando = mismoNombre(header, name);
        if (!borrando)
            kept << line;
    }
    lines_ = kept;
}

QString IniText::text() const
{
    QString result;
    for (const QString& line : lines_)
        result += line + QStringLiteral("\r\n");
    return result;
}

QString readTextFile(const QString& path, bool* ok)
{
    QFile file(path);
    const bool abierto = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = abierto;
    if (!abierto)
        return {};
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // The error state is known only after the conversion above, so the order matters.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

bool writeTextFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that replaces the old one on commit(); the fallback
    // writes directly where the folder does not allow creating one. A failed write makes commit()
    // return false.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

}  // namespace logfile
