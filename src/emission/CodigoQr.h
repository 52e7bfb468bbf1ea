#pragma once

#include <QDate>
#include <QRect>
#include <QString>

class QPainter;

namespace emission {

// Where a book's vouchers carry the authority's QR, in millimetres from the corner where
// their text starts (the printer's printable area, which the PDF keeps too). The default sits
// right of the barcode, below the frame and the observation lines of the demo layouts with
// the most totals lines (letter A with a perception), clear of every field of them.
struct UbicacionQr {
    double izquierda = 160;
    double arriba = 176;
    double lado = 32;  // the symbol with its quiet zone

    bool operator==(const UbicacionQr&) const = default;
};

// A voucher's QR text and its place; no QR when the text is empty.
struct QrComprobante {
    QString texto;
    UbicacionQr lugar;
};

// What the authority's QR of an authorized voucher says (RG 4892/2020).
struct DatosQrAfip {
    QDate fecha;
    qint64 cuit = 0;  // issuer
    int ptoVta = 0;
    int tipoCmp = 0;  // the authority's voucher type
    qint64 nroCmp = 0;
    QString importe;  // decimal text: "12100", "52.5"
    QString moneda;   // "PES", "DOL"...
    QString ctz;      // decimal text; "1" for pesos
    int tipoDocRec = 0;
    qint64 nroDocRec = 0;  // 0: the receiver is not identified
    QString cae;
};

// The QR's text: the authority's URL with the base64 of the JSON of `d`.
QString TextoQrAfip(const DatosQrAfip& d);

// The QR of `texto` painted black over a white square `area` (device units), quiet zone
// included. Raises infra::Exception when the text cannot be encoded.
void DibujarQr(QPainter& p, const QRectF& area, const QString& texto);

}  // namespace emission
