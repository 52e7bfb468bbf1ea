#pragma once

#include <QImage>
#include <QString>

namespace emission {

// The largest picture file a voucher may name: a full page scanned at print resolution
// stays well below it.
constexpr qint64 kBytesMaximosImagen = 64 * 1024 * 1024;

// The picture of `archivo`, or a null image when there is none to draw: a missing file, one
// that is not a regular file (a named pipe, a device, a socket or a folder, which a read would
// hang on or never end), one larger than kBytesMaximosImagen, or content no image reader takes.
// The reason is logged. Every picture a voucher draws is read through here.
QImage LeerImagen(const QString& archivo);

}  // namespace emission
