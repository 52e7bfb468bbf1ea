/*
 * Turns PDFs and images into data a test can compare, by running pdftoppm, zbarimg and pdftotext
 * as child processes and parsing what they leave. Each reader goes through Ejecutar, which hands
 * back standard output alone, so a tool that is missing or fails shows up as an empty or short
 * result, not as an error.
 */
#include "support/Escaneo.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace testsupport {

QString Ejecutar(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList RasterizarPdf(const QString& pdf, int dpi, const QString& prefijo)
{
    Ejecutar(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, prefijo});
    // pdftoppm pads page numbers to the width of the page count, so three spellings are tried:
    // page 7 is -7 in a short document, -07 among 12 pages and -007 among 120. The first number
    // without a file ends the list.
    QStringList paginas;
    for (int i = 1;; ++i) {
        QString ruta;
        for (const QString& forma :
             {QStringLiteral("%1-%2.png"), QStringLiteral("%1-0%2.png"), QStringLiteral("%1-00%2.png")})
            if (QFile::exists(forma.arg(prefijo).arg(i)))
                ruta = forma.arg(prefijo).arg(i);
        if (ruta.isEmpty())
            return paginas;
        paginas << ruta;
    }
}

QStringList LeerCodigos(const QString& png, const QStringList& simbolos)
{
    QStringList args{QStringLiteral("-q"), QStringLiteral("--raw")};
    for (const QString& s : simbolos)
        args << QStringLiteral("-S") + s;
    // --raw ends each symbol with a line feed.
    return Ejecutar(QStringLiteral("zbarimg"), args << png).split(u'\n', Qt::SkipEmptyParts);
}

QList<PaginaPdf> palabrasPdf(const QString& pdf)
{
    static const QRegularExpression pagina(QStringLiteral("<page width=\"([-0-9.]+)\" height=\"([-0-9.]+)\">"));
    static const QRegularExpression palabra(QStringLiteral(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QList<PaginaPdf> paginas;
    const QString xml = Ejecutar(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    for (const QString& linea : xml.split(u'\n')) {
        if (const auto m = pagina.match(linea); m.hasMatch()) {
            // Words carry no page number of their own, so each one joins the page opened last; a
            // word before the first page is dropped.
            paginas.append({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (const auto w = palabra.match(linea); w.hasMatch() && !paginas.isEmpty()) {
            QString texto = w.captured(5);
            // &amp; goes last: "&amp;lt;" must end as the text "&lt;", and decoding the ampersand
            // first would turn it into "<".
            texto.replace(QLatin1String("&lt;"), QLatin1String("<"))
                .replace(QLatin1String("&gt;"), QLatin1String(">"))
                .replace(QLatin1String("&quot;"), QLatin1String("\""))
                .replace(QLatin1String("&apos;"), QLatin1String("'"))
                .replace(QLatin1String("&amp;"), QLatin1String("&"));
            const QPointF desde(w.captured(1).toDouble(), w.captured(2).toDouble());
            const QPointF hasta(w.captured(3).toDouble(), w.captured(4).toDouble());
            paginas.last().palabras.append({texto, QRectF(desde, hasta)});
        }
    }
    return paginas;
}

}  // namespace testsupport
