#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QPainter;

namespace emission {

// Interleaved 2-of-5 (narrow 1 module, wide 3). Characters other than the digits
// "0" to "9" are skipped: they carry no pattern, and the remaining digits are encoded
// as if the others were not there (a value of only such characters draws start and stop).
struct TCode2of5 {
    int ModuleWidth = 4;
    int BarHeight = 200;
    QPainter* Canvas = nullptr;  // its brush paints the bars
    int QuietZone = 0;           // modules kept white on each side; the bars start after the first

    // Paints the bars at (X, Y); each blank trimmed off the value (leading ones in
    // practice) shifts them right by the width of "L" on the canvas.
    void Draw(int X, int Y, const QString& Code) const;

    // Sizes that scan on paper, in whole units of a device of `dpi` dots per inch: a narrow bar
    // of at least 0.25 mm and bars at least 10 mm high.
    static int ModuloPara(int dpi);
    static int AltoPara(int dpi);
    static constexpr int kZonaQuieta = 10;

    // The digits drawn: trimmed, other characters skipped, "0" prefixed to an odd count.
    static QString Digitos(const QString& code);
    // The bars of `code` (leading blanks already turned into `desplazamiento`).
    static QList<QRect> Barras(int x, int y, const QString& code, int m, int h, int desplazamiento = 0);
};

}  // namespace emission
