#pragma once

#include "emission/PrntDestPreview.h"

#include <QPainter>

class QPrinter;

namespace emission {

// Prints on a QPrinter: by default the process's printer (ImpresoraSistema), on
// whatever queue is selected in it when the destination is created.
class TPrntDestPrnt : public TPrntDestPreview {
public:
    explicit TPrntDestPrnt(QPrinter* impresora = nullptr);
    ~TPrntDestPrnt() override;

    QPainter* GetCanvas() override { return &painter_; }
    int GetLeftOffset() override { return 0; }
    // The printable area's top margin in tenths of a millimetre, taken when created.
    int GetTopOffset() override { return topOffset_; }
    void ResetPen() override;
    void ShowPreview(bool) override {}
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    // Scaled from screen to printer resolution, so the picture keeps its size in inches.
    void DrawPicture(const QString& archivo, const QRect& rect) override;

    QPrinter& Impresora() { return *impresora_; }

private:
    QPrinter* impresora_;
    QPainter painter_;
    int topOffset_ = 0;
};

}  // namespace emission
