#include "emission/PrntDestPrnt.h"

#include "emission/ErroresImpresion.h"
#include "emission/ImagenArchivo.h"
#include "emission/Impresoras.h"

#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QScreen>

#include <cmath>

namespace emission {

namespace {

int ppiPantalla(bool horizontal)
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return 96;
    return qRound(horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY());
}

}  // namespace

TPrntDestPrnt::TPrntDestPrnt(QPrinter* impresora) : impresora_(impresora ? impresora : &ImpresoraSistema())
{
    const QRect papel = impresora_->paperRect(QPrinter::DevicePixel).toRect();
    const QRect pagina = impresora_->pageRect(QPrinter::DevicePixel).toRect();
    const int ppi = impresora_->resolution();
    topOffset_ = ppi > 0 ? qRound(double(pagina.top() - papel.top()) / ppi * 254) : 0;
}

TPrntDestPrnt::~TPrntDestPrnt()
{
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

void TPrntDestPrnt::DrawPicture(const QString& archivo, const QRect& rect)
{
    const QImage imagen = LeerImagen(archivo);
    if (imagen.isNull())
        return;
    const int ancho = qRound(imagen.width() * double(impresora_->logicalDpiX()) / ppiPantalla(true));
    const int alto = qRound(imagen.height() * double(impresora_->logicalDpiY()) / ppiPantalla(false));
    painter_.drawImage(QRect(rect.left(), rect.top(), ancho, alto), imagen.convertToFormat(QImage::Format_RGB888));
}

}  // namespace emission
