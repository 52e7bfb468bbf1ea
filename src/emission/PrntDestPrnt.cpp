/*
 * Sends the character-cell drawing of the base class to a printer through one QPainter that lives
 * as long as the object. The calls must come as BeginDoc, then drawing and NewPage, then EndDoc,
 * because the painter is active only between the first and the last. The printer is borrowed, so
 * it has to outlive the object.
 */
#include "emission/PrntDestPrnt.h"

#include "emission/ErroresImpresion.h"
#include "emission/Impresoras.h"

#include <QPrinter>

namespace emission {

int DesplazamientoSuperior(const QPrinter& impresora)
{
    const QRect papel = impresora.paperRect(QPrinter::DevicePixel).toRect();
    const QRect pagina = impresora.pageRect(QPrinter::DevicePixel).toRect();
    const int ppi = impresora.resolution();
    // With 100 device pixels of margin at 600 per inch, 100 / 600 * 254 is 42.3, so 42. A
    // resolution of zero gives 0 instead of a division by zero.
    return ppi > 0 ? qRound(double(pagina.top() - papel.top()) / ppi * 254) : 0;
}

TPrntDestPrnt::TPrntDestPrnt(QPrinter* impresora)
    : impresora_(impresora ? impresora : &ImpresoraSistema()), topOffset_(DesplazamientoSuperior(*impresora_))
{}

TPrntDestPrnt::~TPrntDestPrnt()
{
    // Ends a job that an exception cut short before EndDoc.
    if (painter_.isActive())
        painter_.end();
}

void TPrntDestPrnt::ResetPen()
{
    TPrntDestPreview::ResetPen();
    SetPenColor(QColor(128, 128, 128));
}

void TPrntDestPrnt::BeginDoc()
{
    // With no print queue installed Qt selects a PDF writer without a file: starting it fails
    // and leaves the printer "active", so that every later print of the process fails too.
    if (impresora_->outputFormat() == QPrinter::PdfFormat && impresora_->outputFileName().isEmpty())
        throw EImpresion(
            QStringLiteral("No se pudo iniciar la impresión: el sistema no tiene ninguna impresora instalada"));
    impresora_->setDocName(Title);
    if (!painter_.begin(impresora_))
        throw EImpresion(QStringLiteral("No se pudo iniciar la impresión en \"%1\"").arg(impresora_->printerName()));
    ResetPen();
    MoveTo(QPoint(GetLeftOffset(), 0));
    PenPos = Pen();
}

void TPrntDestPrnt::NewPage()
{
    if (!impresora_->newPage())
        throw EImpresion(QStringLiteral("No se pudo comenzar una página nueva en la impresora"));
    ResetPen();
    MoveTo(QPoint(GetLeftOffset(), 0));
    PenPos = Pen();
}

void TPrntDestPrnt::EndDoc()
{
    if (!painter_.end())
        throw EImpresion(QStringLiteral("No se pudo terminar la impresión"));
}

}  // namespace emission
