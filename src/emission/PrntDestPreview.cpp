/*
 * Draws a voucher's text, box characters, lines and pictures on the painter that GetCanvas()
 * gives, keeping text in columns one Courier New blank wide whatever the font. PrintText() splits
 * a text into words, blanks and box characters, hands them to EscribirEn(), EscribirEnCeldas() or
 * DibujarCaja(), and moves pen_ along by whole cells. The point sizes are shared by the whole
 * process behind a mutex, while measured sizes are kept in each object. SetupPaperFontSizes()
 * therefore has to run before an object first measures its text.
 */
#include "emission/PrntDestPreview.h"

#include "emission/Cp850.h"
#include "emission/ImagenArchivo.h"
#include "emission/Impresoras.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <QScreen>

#include <algorithm>
#include <mutex>

namespace emission {

namespace {

const QString kCourier = QStringLiteral("Courier New");

// Set at each document's start, read while it is drawn; the emission and a preview may do
// both from two threads.
std::mutex& enUsoTamanios()
{
    static std::mutex m;
    return m;
}

// The reference is to shared data: hold enUsoTamanios() for as long as it is used.
TamaniosMetricas& tamanios()
{
    static TamaniosMetricas t;
    return t;
}

QSize extensionBlanco(QPainter* p)
{
    // Measured for the painter's device, so the result is in the canvas's units and not the
    // screen's.
    const QFontMetrics fm(p->font(), p->device());
    return QSize(fm.horizontalAdvance(QLatin1Char(' ')), fm.height());
}

// Runs `medir` with the canvas font switched to Courier New, then puts the name back.
template <typename F>
auto enCourier(QPainter* p, F medir)
{
    QFont f = p->font();
    const QString nombre = f.family();
    f.setFamily(kCourier);
    p->setFont(f);
    const auto r = medir();
    f.setFamily(nombre);
    p->setFont(f);
    return r;
}

// Compares the family name asked for, not the font the system puts in its place.
bool esCourier(QPainter* p) { return p->font().family() == kCourier; }

int ppiPantalla(bool horizontal)
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return 96;
    return qRound(horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY());
}

bool esCaja(QChar c)
{
    // The codes are those of the text before OemToAnsiText(), so this test has to come before the
    // conversion. DibujarCaja() has strokes for each code in these ranges.
    const int u = c.unicode();
    return ((u >= 179 && u <= 186) || (u >= 188 && u <= 218)) && EsLineaCp850(c);
}

}  // namespace

void SetupPaperFontSizes(const QPrinter& impresora)
{
    const bool a4 = impresora.pageLayout().pageSize().id() == QPageSize::A4;
    const std::lock_guard<std::mutex> guarda(enUsoTamanios());
    // A4 takes each size one point smaller than other papers. The last document to start sets the
    // sizes for the whole process.
    tamanios() = a4 ? TamaniosMetricas{6, 11, 23} : TamaniosMetricas{7, 12, 24};
}

void SetupPaperFontSizes() { SetupPaperFontSizes(ImpresoraSistema()); }

TamaniosMetricas TamaniosActuales()
{
    const std::lock_guard<std::mutex> guarda(enUsoTamanios());
    return tamanios();
}

QString OemToAnsiText(const QString& texto) { return Cp850AUnicode(texto); }

QSize TPrntDestPreview::MeasureText(int pointSize)
{
    QPainter* p = GetCanvas();
    QFont f = p->font();
    const int anterior = f.pointSize();
    f.setPointSize(pointSize);
    p->setFont(f);
    QSize s = extensionBlanco(p);
    // With another font, a taller Courier New blank replaces the whole size, width included: 3x15
    // against 7x17 gives 7x17, while 3x18 stays as it is.
    if (!esCourier(p)) {
        const QSize c = enCourier(p, [p] { return extensionBlanco(p); });
        if (c.height() > s.height())
            s = c;
    }
    f.setPointSize(anterior);
    p->setFont(f);
    return s;
}

int TPrntDestPreview::medida(int& cache, int(TamaniosMetricas::*tamanio), bool ancho)
{
    // Zero means not measured yet. Later calls return the kept value even if the sizes or the
    // canvas font have changed since.
    if (cache == 0) {
        const QSize s = MeasureText(TamaniosActuales().*tamanio);
        cache = ancho ? s.width() : s.height();
    }
    return cache;
}

int TPrntDestPreview::NormalTextHeight() { return medida(normalHeight_, &TamaniosMetricas::normal, false); }
int TPrntDestPreview::NormalTextWidth() { return medida(normalWidth_, &TamaniosMetricas::normal, true); }
int TPrntDestPreview::ExpandTextHeight() { return medida(expandHeight_, &TamaniosMetricas::expandido, false); }
int TPrntDestPreview::ExpandTextWidth() { return medida(expandWidth_, &TamaniosMetricas::expandido, true); }
int TPrntDestPreview::ComprsTextHeight() { return medida(comprsHeight_, &TamaniosMetricas::comprimido, false); }
int TPrntDestPreview::ComprsTextWidth() { return medida(comprsWidth_, &TamaniosMetricas::comprimido, true); }

int TPrntDestPreview::ActualTextHeight()
{
    QPainter* p = GetCanvas();
    int h = extensionBlanco(p).height();
    // Lines never get lower than Courier New's, so box characters and text of another font share
    // the same line height.
    if (!esCourier(p))
        h = std::max(h, celdaCourier(p).height());
    return h;
}

int TPrntDestPreview::ActualTextWidth() { return celdaCourier(GetCanvas()).width(); }

QSize TPrntDestPreview::celdaCourier(QPainter* p)
{
    // Measured on a copy of the font: switching the canvas font costs more than the text.
    QFont f = p->font();
    f.setFamily(kCourier);
    // The key is the font with its size and style but not the device, so the kept cells hold for a
    // single canvas resolution.
    const auto it = celdas_.constFind(f);
    if (it != celdas_.cend())
        return *it;
    const QFontMetrics fm(f, p->device());
    return *celdas_.insert(f, QSize(fm.horizontalAdvance(QLatin1Char(' ')), fm.height()));
}

void TPrntDestPreview::ResetPen()
{
    QPainter* p = GetCanvas();
    penColor_ = Qt::black;
    p->setBrush(Qt::white);
    pen_ = QPoint(GetLeftOffset(), GetTopOffset());
}

void TPrntDestPreview::LineTo(const QPoint& destino)
{
    QPainter* p = GetCanvas();
    const QPen anterior = p->pen();
    // Width 0 is a cosmetic pen, one device pixel wide under any scaling.
    p->setPen(QPen(penColor_, 0, Qt::SolidLine, Qt::FlatCap));
    p->drawLine(pen_, destino);
    p->setPen(anterior);
    // The pen stays at the end of the line, so consecutive calls draw a connected path.
    pen_ = destino;
}

void TPrntDestPreview::EscribirEn(int x, int y, const QString& text)
{
    QPainter* p = GetCanvas();
    const QFontMetrics fm(p->font(), p->device());
    p->setPen(Qt::black);
    // drawText places the baseline, while y is the top of the line, hence the ascent. The
    // conversion is done here, so callers pass the text unconverted.
    p->drawText(QPoint(x, y + fm.ascent()), OemToAnsiText(text));
}

void TPrntDestPreview::DibujarCaja(int x, int y, int codigo, int w)
{
    // Rounding up makes 2 * p at least w, so horizontal strokes reach the next cell: w = 7 gives p
    // = 4 and a stroke of 8. With LineHeight = 15, q is 7 and a full vertical ends at y + 14.
    const int p = (w + 1) / 2;
    const int q = LineHeight / 2;
    // One pen change for both strokes of the character.
    QPainter* canvas = GetCanvas();
    const QPen anterior = canvas->pen();
    canvas->setPen(QPen(penColor_, 0, Qt::SolidLine, Qt::FlatCap));
    auto h = [&](int x1, int x2) { canvas->drawLine(QPoint(x1, y + q), QPoint(x2, y + q)); };
    // Starting one unit higher closes the gap that an odd line height leaves: at 15, the cell
    // above ends at its y + 14, just where this one starts.
    auto v = [&](int y1, int y2) { canvas->drawLine(QPoint(x + p, y1 - 1), QPoint(x + p, y2)); };
    // Codes that differ only in single or double strokes share a case, as 196 and 205 do, and are
    // drawn with single lines.
    switch (codigo) {
    case 196:
    case 205:
        h(x, x + 2 * p);
        break;
    case 179:
    case 186:
        v(y, y + 2 * q);
        break;
    case 180:
    case 181:
    case 182:
    case 185:
        h(x, x + p);
        v(y, y + 2 * q);
        break;
    case 195:
    case 198:
    case 199:
    case 204:
        h(x + p, x + 2 * p);
        v(y, y + 2 * q);
        break;
    case 183:
    case 184:
    case 191:
        h(x, x + p);
        // v() takes one unit off, so q + 1 starts the stroke exactly on the horizontal one.
        v(y + q + 1, y + 2 * q);
        break;
    case 188:
    case 189:
    case 190:
    case 217:
        v(y, y + q);
        h(x, x + p);
        break;
    case 192:
    case 200:
    case 211:
    case 212:
        v(y, y + q);
        h(x + p, x + 2 * p);
        break;
    case 201:
    case 213:
    case 214:
    case 218:
        h(x + p, x + 2 * p);
        v(y + q + 1, y + 2 * q);
        break;
    case 193:
    case 202:
    case 207:
    case 208:
        h(x, x + 2 * p);
        v(y, y + q);
        break;
    case 194:
    case 203:
    case 209:
    case 210:
        h(x, x + 2 * p);
        v(y + q + 1, y + 2 * q);
        break;
    case 197:
    case 206:
    case 215:
    case 216:
        h(x, x + 2 * p);
        v(y, y + 2 * q);
        break;
    default:
        break;
    }
    canvas->setPen(anterior);
    // PrintText() relies on this step to the next cell and does not move the pen itself after a
    // box character.
    MoveTo(QPoint(x + w, y));
}

// Starts at the pen and ignores x. Another font than Courier New is drawn in runs that keep single
// blanks between words; Courier New goes word by word with each character in its cell. With w = 10
// and the pen at 0, "AB CD  12" in a proportional font draws "AB CD" at 0 and " 12" at 60, and
// leaves the pen at 90.
void TPrntDestPreview::PrintText(int /*x*/, int y, const QString& text)
{
    const int w = ActualTextWidth();
    const bool proporcional = !esCourier(GetCanvas());
    QString corrida;
    auto volcar = [&] {
        if (corrida.isEmpty())
            return;
        const int x0 = pen_.x();
        EscribirEn(x0, y, corrida);
        // Advances by the number of characters and not by the drawn width, so what follows a
        // proportional run still falls on its column.
        pen_.setX(x0 + int(corrida.size()) * w);
        corrida.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool blanco = c == QLatin1Char(' ');
        // Only a blank right before a text character joins the run. One before another blank,
        // before a box character or at the end moves the pen by a cell instead.
        if (proporcional && blanco && i + 1 < text.size() && text[i + 1] != QLatin1Char(' ') && !esCaja(text[i + 1])) {
            corrida.append(c);
            continue;
        }
        if (esCaja(c) || blanco) {
            volcar();
            if (blanco)
                pen_.setX(pen_.x() + w);
            else
                DibujarCaja(pen_.x(), y, c.unicode(), w);
        } else if (proporcional) {
            corrida.append(c);
        } else {
            qsizetype fin = i + 1;
            while (fin < text.size() && text[fin] != QLatin1Char(' ') && !esCaja(text[fin]))
                ++fin;
            EscribirEnCeldas(pen_.x(), y, text.mid(i, fin - i), w);
            pen_.setX(pen_.x() + int(fin - i) * w);
            // The loop's own increment then goes on at fin, the blank or box character that ended
            // the word.
            i = fin - 1;
        }
    }
    // Only the proportional branch gathers a run, and the last one has nothing after it to flush
    // it.
    if (proporcional)
        volcar();
}

void TPrntDestPreview::EscribirEnCeldas(int x, int y, const QString& text, int w)
{
    QPainter* p = GetCanvas();
    const QFont& f = p->font();
    const QString ansi = OemToAnsiText(text);
    const QRawFont raw = QRawFont::fromFont(f);
    const QList<quint32> glifos = raw.glyphIndexesForString(ansi);
    // Placing glyphs by index needs exactly one per character; glyph 0 is the font's mark for a
    // character it lacks.
    const bool todos =
        glifos.size() == ansi.size() && std::none_of(glifos.cbegin(), glifos.cend(), [](quint32 g) { return g == 0; });
    // Underlines and characters the font lacks go one cell at a time, as drawText lays them out.
    if (!todos || f.underline() || f.strikeOut() || f.overline()) {
        // Goes over text and not ansi, because EscribirEn() converts what it gets and a second
        // conversion would spoil it.
        for (qsizetype i = 0; i < text.size(); ++i)
            EscribirEn(x + int(i) * w, y, text.mid(i, 1));
        return;
    }
    // One glyph run with every glyph at its cell: the text stays text, in one draw call.
    QList<QPointF> posiciones;
    posiciones.reserve(glifos.size());
    // Positions count from the start of the word: with w = 10 they are 0, 10, 20.
    for (qsizetype i = 0; i < glifos.size(); ++i)
        posiciones.append(QPointF(qreal(i) * w, 0));
    QGlyphRun corrida;
    corrida.setRawFont(raw);
    corrida.setGlyphIndexes(glifos);
    corrida.setPositions(posiciones);
    p->setPen(Qt::black);
    // The same baseline as in EscribirEn(), so words drawn either way line up.
    p->drawGlyphRun(QPointF(x, y + QFontMetrics(f, p->device()).ascent()), corrida);
}

void TPrntDestPreview::DrawPicture(const QString& archivo, const QRect& rect)
{
    const QImage imagen = LeerImagen(archivo);
    if (imagen.isNull())
        return;
    QPainter* p = GetCanvas();
    // Takes the picture's pixels as screen pixels and keeps their physical size: 192 pixels at 96
    // per inch are 2 inches, 1200 units on a 600 dpi canvas. Only the corner of rect is used, not
    // its width or height.
    const int ancho = qRound(imagen.width() * double(p->device()->logicalDpiX()) / ppiPantalla(true));
    const int alto = qRound(imagen.height() * double(p->device()->logicalDpiY()) / ppiPantalla(false));
    p->drawImage(QRect(rect.left(), rect.top(), ancho, alto), imagen.convertToFormat(QImage::Format_RGB888));
}

}  // namespace emission
