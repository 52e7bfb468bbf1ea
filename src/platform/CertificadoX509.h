#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace platform {

// The end of validity (notAfter, UTC) of the X.509 certificate in a PEM or DER file; empty
// when the file is missing or holds no certificate.
std::optional<QDateTime> VencimientoCertificado(const QString& archivo);

}  // namespace platform
