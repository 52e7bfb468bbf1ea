#pragma once

#include "emission/PrntDestPreview.h"

#include <QPainter>
#include <QPoint>

#include <memory>

class QPdfWriter;
class QPrinter;

namespace emission {

// Writes the document to an A4 PDF file, with its text kept as text, laid out as a printer prints
// it on the book's sheet: in the printer's device units, from its printable area's corner.
class TPrntDestPDF : public TPrntDestPreview {
public:
    // The printer's layout is taken when created: by default the process's printer
    // (ImpresoraSistema), the one the book's copies are printed on.
    explicit TPrntDestPDF(const QPrinter* impresora = nullptr);
    ~TPrntDestPDF() override;

    QPainter* GetCanvas() override { return &painter_; }
    int GetLeftOffset() override { return 0; }
    // As the printer's (DesplazamientoSuperior), in the same units.
    int GetTopOffset() override { return topOffset_; }
    void ResetPen() override {}
    void ShowPreview(bool) override {}
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    // The whole-page rectangle (right -1) stretches the picture over the sheet.
    void DrawPicture(const QString& archivo, const QRect& rect) override;

    QString FileName;
    bool DocumentFlag = true;  // kept for the callers; the writer has no such option

private:
    void empezarPagina();

    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    int resolucion_ = 0;
    QPoint origen_;  // the printable area's corner on the sheet
    int topOffset_ = 0;
};

}  // namespace emission
