#pragma once

#include "Parametros.h"
#include "Sobre.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// The rules a FECAESolicitar is checked against.
namespace afipsim {

// The numbers of a voucher detail that the answer repeats.
struct Detalle {
    int64_t concepto = 0, docTipo = 0, docNro = 0, desde = 0, hasta = 0;
    std::string fecha;    // CbteFch; today when absent
    bool numeros = true;  // all of the above were whole numbers
};
Detalle leerDetalle(const pugi::xml_node& det, const std::string& hoy);

// The last voucher authorized for a point of sale and type.
struct Anterior {
    int64_t nro = 0;
    std::string fecha;
};

// The observations that keep a voucher from being authorized; empty when it can be.
Mensajes observaciones(const pugi::xml_node& det, const Detalle& d, const TipoComprobante& tipo,
                       const Anterior& anterior, const std::string& hoy);

// The error of a voucher type and point of sale (10007, 10005); code 0 when both are valid.
std::pair<int, std::string> errorTipoYPunto(bool numeros, int64_t tipo, int64_t pto);

// Empty when the service's elements of a FECAEDetRequest come in the schema's order, each at
// most once; otherwise what is out of place. Elements the schema does not name are not looked at.
std::string fueraDeOrden(const pugi::xml_node& det);
// The same for FeCAEReq and its FeCabReq: one header, so one point of sale and type per request.
std::string fueraDeOrdenPedido(const pugi::xml_node& feCaeReq);

// What the authority's records of the receiver (by DocNro, as `receptores` holds them) add to a
// voucher: observations that reject it (10247) and observations it is authorized with (10248, 10249).
struct ObservacionesReceptor {
    Mensajes rechazos;
    Mensajes avisos;
};
ObservacionesReceptor observacionesReceptor(const Detalle& d, const TipoComprobante& tipo,
                                            const std::map<int64_t, std::string>& receptores);

bool cuitValido(int64_t n);

}  // namespace afipsim
