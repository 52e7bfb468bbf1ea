/*
 * Turns a value into Interleaved 2 of 5 bars and paints them on a QPainter. The value is reduced
 * to an even run of digits, then laid out as rectangles, and only the drawing step touches the
 * canvas, which must be set beforehand.
 */
#include "emission/CodigoBarras.h"

#include <QPainter>

#include <cmath>

namespace emission {

namespace {

// Element widths of each digit, ISO/IEC 16390.
constexpr int kPatron[10][5] = {
    {1, 1, 3, 3, 1}, {3, 1, 1, 1, 3}, {1, 3, 1, 1, 3}, {3, 3, 1, 1, 1}, {1, 1, 3, 1, 3},
    {3, 1, 3, 1, 1}, {1, 3, 3, 1, 1}, {1, 1, 1, 3, 3}, {3, 1, 1, 3, 1}, {1, 3, 1, 3, 1},
};

}  // namespace

QString TCode2of5::Digitos(const QString& code)
{
    QString d;
    // Only ASCII digits pass, so each digit value is a valid row of the width table.
    for (QChar c : code.trimmed())
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d.append(c);
    // Digits are encoded in pairs, so "123" becomes "0123".
    if (d.size() % 2)
        d.prepend(QLatin1Char('0'));
    return d;
}

QList<QRect> TCode2of5::Barras(int x, int y, const QString& code, int m, int h, int desplazamiento)
{
    const QString d = Digitos(code);
    QList<QRect> barras;
    auto barra = [&](int desde, int modulos) { barras.append(QRect(desde, y, modulos * m, h)); };
    x += desplazamiento;
    barra(x, 1);
    x += 2 * m;
    barra(x, 1);
    x += 2 * m;
    for (qsizetype i = 0; i + 1 < d.size(); i += 2) {
        const int* w1 = kPatron[d[i].digitValue()];
        const int* w2 = kPatron[d[i + 1].digitValue()];
        for (int k = 0; k < 5; ++k) {
            barra(x, w1[k]);
            // The first digit sets the bar and the second the space after it. Each digit's widths
            // add up to 9, so a pair takes 18 modules.
            x += (w1[k] + w2[k]) * m;
        }
    }
    barra(x, 3);
    barra(x + 4 * m, 1);
    return barras;
}

void TCode2of5::Draw(int X, int Y, const QString& Code) const
{
    // Every blank trimmed off counts, as the drawer has always measured it.
    const int blancos = int(Code.size() - Code.trimmed().size());
    const int anchoL = Canvas->fontMetrics().horizontalAdvance(QLatin1Char('L'));
    const int zona = QuietZone * ModuleWidth;
    // Start and stop bars are present even without digits, so the list is never empty below.
    const QList<QRect> barras = Barras(X, Y, Code, ModuleWidth, BarHeight, blancos * anchoL + zona);
    // Clear of whatever lies beneath (a book's picture), quiet zones included.
    if (zona > 0)
        Canvas->fillRect(
            QRect(QPoint(barras.first().left() - zona, Y), QPoint(barras.last().right() + zona, Y + BarHeight - 1)),
            Qt::white);
    for (const QRect& r : barras)
        Canvas->fillRect(r, Canvas->brush());
}

// Rounding up keeps the minimum width: 300 dpi gives 2.95, hence 3 dots.
int TCode2of5::ModuloPara(int dpi) { return std::max(1, int(std::ceil(dpi * 0.25 / 25.4))); }

int TCode2of5::AltoPara(int dpi) { return int(std::ceil(dpi * 10 / 25.4)); }

}  // namespace emission
