#pragma once

#include "emission/CodigoQr.h"

#include <QHash>
#include <QString>

namespace store {

// Where each book's vouchers carry the authority's QR (installation setting UbicacionQrAfip):
// "book=left:top:side" in millimetres joined by ";", "*" for the books not named; a book
// neither names takes emission::UbicacionQr's default.
class UbicacionesQr {
public:
    // Raises infra::Exception naming the setting when `texto` is not such a list.
    explicit UbicacionesQr(const QString& texto = QString());
    emission::UbicacionQr De(int talonario) const;

private:
    emission::UbicacionQr otros_;
    QHash<int, emission::UbicacionQr> libros_;
};

}  // namespace store
