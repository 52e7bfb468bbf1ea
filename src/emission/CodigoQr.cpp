#include "emission/CodigoQr.h"

#include "infra/Excepciones.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace emission {

namespace {

constexpr int kZonaQuieta = 4;  // modules, ISO/IEC 18004

// The modules of a symbol, one byte each, row after row; bit 0 set for a dark one.
struct Simbolo {
    QByteArray texto;
    int lado = 0;
    QByteArray modulos;
};

// The symbol of the last text drawn on this thread: a voucher's copies and its mailed PDF draw
// the same one, and encoding it costs more than drawing it.
const Simbolo& simboloDe(const QByteArray& datos)
{
    thread_local Simbolo ultimo;
    if (ultimo.lado > 0 && ultimo.texto == datos)
        return ultimo;
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeData(int(datos.size()), reinterpret_cast<const unsigned char*>(datos.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!qr)
        throw infra::Exception(QStringLiteral("No se pudo generar el código QR del comprobante"));
    ultimo.texto = datos;
    ultimo.lado = qr->width;
    ultimo.modulos = QByteArray(reinterpret_cast<const char*>(qr->data), qsizetype(qr->width) * qr->width);
    return ultimo;
}

}  // namespace

QString TextoQrAfip(const DatosQrAfip& d)
{
    // Numbers go as JSON numbers written from their exact text, never through a double.
    const auto texto = [](const QString& s) {
        QString r = s;
        r.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
        return u'"' + r + u'"';
    };
    QStringList campos{
        QStringLiteral("\"ver\":1"),
        QStringLiteral("\"fecha\":") + texto(d.fecha.toString(Qt::ISODate)),
        QStringLiteral("\"cuit\":%1").arg(d.cuit),
        QStringLiteral("\"ptoVta\":%1").arg(d.ptoVta),
        QStringLiteral("\"tipoCmp\":%1").arg(d.tipoCmp),
        QStringLiteral("\"nroCmp\":%1").arg(d.nroCmp),
        QStringLiteral("\"importe\":") + d.importe,
        QStringLiteral("\"moneda\":") + texto(d.moneda),
        QStringLiteral("\"ctz\":") + d.ctz,
    };
    if (d.nroDocRec != 0)
        campos << QStringLiteral("\"tipoDocRec\":%1").arg(d.tipoDocRec)
               << QStringLiteral("\"nroDocRec\":%1").arg(d.nroDocRec);
    campos << QStringLiteral("\"tipoCodAut\":\"E\"") << QStringLiteral("\"codAut\":") + d.cae.trimmed();
    const QByteArray json = (u'{' + campos.join(u',') + u'}').toUtf8();
    return QStringLiteral("https://www.afip.gob.ar/fe/qr/?p=") + QString::fromLatin1(json.toBase64());
}

void DibujarQr(QPainter& p, const QRectF& area, const QString& texto)
{
    const Simbolo& qr = simboloDe(texto.toUtf8());
    const int n = qr.lado;
    const double modulo = area.width() / (n + 2 * kZonaQuieta);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area, Qt::white);
    // One rectangle per run of dark modules in a row: fewer seams than one per module.
    for (int fila = 0; fila < n; ++fila) {
        const auto* celdas = reinterpret_cast<const unsigned char*>(qr.modulos.constData()) + qsizetype(fila) * n;
        for (int col = 0; col < n;) {
            if (!(celdas[col] & 1)) {
                ++col;
                continue;
            }
            const int desde = col;
            while (col < n && (celdas[col] & 1))
                ++col;
            p.fillRect(QRectF(area.left() + (kZonaQuieta + desde) * modulo, area.top() + (kZonaQuieta + fila) * modulo,
                              (col - desde) * modulo, modulo),
                       Qt::black);
        }
    }
    p.restore();
}

}  // namespace emission
