#pragma once

#include "emission/PrntDestPreview.h"

#include <QPainter>

#include <memory>

class QPdfWriter;

namespace emission {

// Writes the document to a PDF file at 96 units per inch, A4, with its text kept as text.
class TPrntDestPDF : public TPrntDestPreview {
public:
    TPrntDestPDF();
    ~TPrntDestPDF() override;

    QPainter* GetCanvas() override { return &painter_; }
    int GetLeftOffset() override { return 0; }
    int GetTopOffset() override { return 0; }
    void ResetPen() override {}
    void ShowPreview(bool) override {}
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    // The whole-page rectangle (right -1) stretches the picture over the page.
    void DrawPicture(const QString& archivo, const QRect& rect) override;

    QString FileName;
    bool DocumentFlag = true;  // kept for the callers; the writer has no such option

private:
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
};

}  // namespace emission
