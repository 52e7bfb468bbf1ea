#pragma once

#include "Lote.h"
#include "Wsfe.h"

namespace authlib {

// Checks a lot and maps it onto FECAESolicitar. Throws Error, naming the voucher and the
// reason, for what the request cannot express. The lot's integer properties come back
// in plain decimal.
wsfe::Pedido armarPedido(Lote& lote);

// Writes the authority's answer into the lot: its result, date and errors, and each
// voucher's result, CAE, expiry, observations and first observation code. The answer is one
// read for this lot's request, which holds at most one result per voucher.
void aplicarRespuesta(Lote& lote, const wsfe::Respuesta& r);

// True when a voucher kept by the authority is the one in the request.
bool mismoComprobante(const wsfe::Detalle& enviado, const wsfe::Detalle& guardado);

// Sets the lot's result from its vouchers' results ("A" all, "R" none, "P" some).
void recalcularResultado(Lote& lote);

}  // namespace authlib
