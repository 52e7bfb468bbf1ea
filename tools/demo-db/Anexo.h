#pragma once

#include "Contenido.h"

#include <QString>

namespace demodb {

// First position (1-based) and width of the CAE and its expiry in a type-2 line.
inline constexpr int kPosicionCae = 347;
inline constexpr int kAnchoCaeVencimiento = 22;
inline constexpr int kLargoCabeceraComprobante = 410;

// The stored annex of a voucher (gva12de.asc_anexo5): one emitter line (type 1), one
// voucher header line (type 2, positions 347-368 left as zeros for the CAE and its
// expiry) and one detail line per item (type 3), lines separated by CR LF.
QString anexoComprobante(const Comprobante& c);

}  // namespace demodb
