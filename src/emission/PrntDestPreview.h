#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class QPrinter;

namespace emission {

// Point sizes of the character metrics, chosen by the paper of the current printer.
struct TamaniosMetricas {
    int comprimido = 7;
    int normal = 12;
    int expandido = 24;
};
// A4 gives 6, 11 and 23; any other paper, or none known, 7, 12 and 24.
void SetupPaperFontSizes();
void SetupPaperFontSizes(const QPrinter& impresora);
TamaniosMetricas TamaniosActuales();

// OEM (CP850) text to the characters it stands for, one for one.
QString OemToAnsiText(const QString& texto);

// A drawing target laid out in character cells as wide as a blank in Courier New.
// Texts arrive in the OEM code page; their box-drawing characters become lines.
class TPrntDestPreview {
public:
    TPrntDestPreview() = default;
    virtual ~TPrntDestPreview() = default;
    TPrntDestPreview(const TPrntDestPreview&) = delete;
    TPrntDestPreview& operator=(const TPrntDestPreview&) = delete;

    virtual QPainter* GetCanvas() = 0;
    virtual int GetLeftOffset() = 0;
    virtual int GetTopOffset() = 0;

    // Measured on first use, then kept for the life of the destination.
    int NormalTextHeight();
    int NormalTextWidth();
    int ExpandTextHeight();
    int ExpandTextWidth();
    int ComprsTextHeight();
    int ComprsTextWidth();
    // Of the current font, measured every time.
    int ActualTextHeight();
    int ActualTextWidth();

    virtual QSize MeasureText(int pointSize);
    virtual void ResetPen();
    virtual void ShowPreview(bool modal) = 0;
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual void PrintText(int x, int y, const QString& text);
    // Scaled from screen to device resolution, so the picture keeps its size in inches.
    virtual void DrawPicture(const QString& archivo, const QRect& rect);

    // The pen as the character-cell layout moves it.
    QPoint Pen() const { return pen_; }
    void MoveTo(const QPoint& p) { pen_ = p; }
    void LineTo(const QPoint& p);

    QString Title;
    int LineHeight = 0;
    QPoint PenPos;  // remembered at document and page start

protected:
    void SetPenColor(const QColor& c) { penColor_ = c; }
    // Writes `text` with its top left corner at (x, y).
    void EscribirEn(int x, int y, const QString& text);
    // Writes `text` one character per cell of width `w`.
    void EscribirEnCeldas(int x, int y, const QString& text, int w);
    void DibujarCaja(int x, int y, int codigo, int w);

private:
    int medida(int& cache, int(TamaniosMetricas::*tamanio), bool ancho);
    // Blank of the canvas font in Courier New, per font.
    QSize celdaCourier(QPainter* p);

    QHash<QFont, QSize> celdas_;

    int normalHeight_ = 0, normalWidth_ = 0, expandHeight_ = 0, expandWidth_ = 0, comprsHeight_ = 0, comprsWidth_ = 0;
    QPoint pen_;
    QColor penColor_ = Qt::black;
};

}  // namespace emission
