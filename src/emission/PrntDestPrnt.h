#pragma once

#include "emission/PrntDestPreview.h"

#include <QPainter>

class QPrinter;

namespace emission {

// The first line's distance below the top of `impresora`'s printable area, in its device units:
// the top margin in tenths of a millimetre, as the printed copies have always had it.
int DesplazamientoSuperior(const QPrinter& impresora);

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

    QPrinter& Impresora() { return *impresora_; }

private:
    QPrinter* impresora_;
    QPainter painter_;
    int topOffset_ = 0;
};

}  // namespace emission
