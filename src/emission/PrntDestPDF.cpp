#include "emission/PrntDestPDF.h"

#include "emission/ErroresImpresion.h"
#include "emission/ImagenArchivo.h"
#include "emission/Impresoras.h"
#include "emission/PrntDestPrnt.h"
#include "infra/Excepciones.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>

#include <mutex>

namespace emission {

namespace {

// What Qt's PDF printer has, for a printer that reports no resolution.
constexpr int kResolucionSinDato = 1200;

// Any format Qt reads (JPEG, PNG, BMP...): the content decides, not the extension.
// A book's picture serves every voucher of a run, so the last one read is kept until
// its file changes; the emission and a preview may draw from two threads at once.
QImage imagenFondo(const QString& archivo)
{
    struct Leida {
        QString archivo;
        QDateTime modificada;
        qint64 bytes = -1;
        QImage imagen;
    };
    static std::mutex enUso;
    static Leida ultima;
    const QFileInfo info(archivo);
    const QDateTime modificada = info.lastModified();
    const std::lock_guard<std::mutex> guarda(enUso);
    if (ultima.archivo != archivo || ultima.modificada != modificada || ultima.bytes != info.size())
        ultima = Leida{archivo, modificada, info.size(), LeerImagen(archivo)};
    return ultima.imagen;
}

}  // namespace

TPrntDestPDF::TPrntDestPDF(const QPrinter* impresora)
{
    const QPrinter& p = impresora ? *impresora : ImpresoraSistema();
    // The printer's units: character cells and line heights are whole units, and rounding them
    // at another resolution (a cell of 9.6 units at 96 per inch becomes 10) moves every column
    // and line of the sheet.
    resolucion_ = p.resolution() > 0 ? p.resolution() : kResolucionSinDato;
    origen_ =
        p.pageRect(QPrinter::DevicePixel).toRect().topLeft() - p.paperRect(QPrinter::DevicePixel).toRect().topLeft();
    topOffset_ = DesplazamientoSuperior(p);
}

TPrntDestPDF::~TPrntDestPDF()
{
    if (painter_.isActive())
        painter_.end();
}

void TPrntDestPDF::BeginDoc()
{
    try {
        writer_ = std::make_unique<QPdfWriter>(FileName);
    } catch (const std::exception& e) {
        throw EPdf(QStringLiteral("Error en la creación del componente de generación de PDF (") + infra::MensajeDe(e) +
                   QLatin1Char(')'));
    }
    writer_->setResolution(resolucion_);
    writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer_->setCreator(QStringLiteral("Administración de comprobantes electrónicos"));
    if (!painter_.begin(writer_.get())) {
        const QString motivo = QFileInfo(FileName).absoluteDir().exists()
                                   ? QStringLiteral("no se puede escribir el archivo %1").arg(FileName)
                                   : QStringLiteral("no existe la carpeta de %1").arg(FileName);
        throw EPdf(QStringLiteral("Error en la inicialización del componente de generación de PDF (") + motivo +
                   QLatin1Char(')'));
    }
    empezarPagina();
}

void TPrntDestPDF::NewPage()
{
    writer_->newPage();
    empezarPagina();
}

void TPrntDestPDF::empezarPagina()
{
    painter_.resetTransform();
    painter_.translate(origen_);
    QFont f = painter_.font();
    f.setFamily(QStringLiteral("Courier New"));
    painter_.setFont(f);
    MoveTo(QPoint(0, 0));
    PenPos = Pen();
}

void TPrntDestPDF::EndDoc()
{
    if (!painter_.end())
        throw EPdf(QStringLiteral("No se pudo terminar el archivo PDF %1").arg(FileName));
    writer_.reset();
}

void TPrntDestPDF::DrawPicture(const QString& archivo, const QRect& rect)
{
    if (rect.right() != -1) {
        TPrntDestPreview::DrawPicture(archivo, rect);
        return;
    }
    const QImage fondo = imagenFondo(archivo);
    if (fondo.isNull())
        return;
    painter_.drawImage(QRect(-origen_, QSize(writer_->width(), writer_->height())), fondo);
}

}  // namespace emission
