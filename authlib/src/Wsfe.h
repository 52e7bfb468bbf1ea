#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace authlib {

class Transporte;

// The WSFEv1 operations the library uses, in the service's own terms.
namespace wsfe {

struct Auth {
    std::string token;
    std::string sign;
    int64_t cuit = 0;
};

struct AlicIva {
    int id = 0;
    std::string baseImp;
    std::string importe;
};

struct Tributo {
    int id = 0;
    std::string desc;
    std::string baseImp;
    std::string alic;
    std::string importe;
};

// FECAEDetRequest; empty optional texts are left out of the request.
struct Detalle {
    int concepto = 1;
    int docTipo = 0;
    int64_t docNro = 0;
    int64_t cbteDesde = 0;
    int64_t cbteHasta = 0;
    std::string cbteFch;
    std::string impTotal, impTotConc, impNeto, impOpEx, impTrib = "0", impIva;
    std::string fchServDesde, fchServHasta, fchVtoPago;
    std::string monId = "PES";
    std::string monCotiz = "1";
    std::string canMisMonExt;  // "S" or "N", only with a foreign currency
    int condicionIvaReceptorId = 0;
    std::vector<Tributo> tributos;
    std::vector<AlicIva> iva;
    std::string periodoDesde, periodoHasta;
};

struct Pedido {
    int ptoVta = 0;
    int cbteTipo = 0;
    std::vector<Detalle> detalles;
};

struct Mensaje {
    int codigo = 0;
    std::string texto;
};

// The authority's announcements (Events) of the answers, each once.
using Eventos = std::vector<Mensaje>;

struct DetalleRespuesta {
    int64_t cbteDesde = 0;
    int64_t cbteHasta = 0;
    std::string resultado;
    std::string cae;
    std::string caeFchVto;
    std::vector<Mensaje> observaciones;
};

struct Respuesta {
    std::string resultado;
    std::string fchProceso;
    std::vector<Mensaje> errores;
    std::vector<DetalleRespuesta> detalles;
};

// What FECompConsultar keeps of an authorized voucher.
struct Consultado {
    Detalle detalle;
    std::string resultado;
    std::string codAutorizacion;
    std::string fchVto;
};

struct Estado {
    std::string appServer, dbServer, authServer;
};

std::string sobreSolicitar(const Auth& auth, const Pedido& p);

Estado dummy(Transporte& t, const std::string& url);
// The operations below add the answer's events to `eventos`.
int64_t ultimoAutorizado(Transporte& t, const std::string& url, const Auth& auth, int ptoVta, int cbteTipo,
                         Eventos& eventos);
Respuesta solicitar(Transporte& t, const std::string& url, const Auth& auth, const Pedido& p, Eventos& eventos);
// Empty when the authority has no such voucher.
std::optional<Consultado> consultar(Transporte& t, const std::string& url, const Auth& auth, int ptoVta, int cbteTipo,
                                    int64_t nro, Eventos& eventos);
// Reads the FECAESolicitarResponse element of the answer to `pedido`. Refuses an answer that
// does not bring one result for each voucher sent, and none other: a CAE it carries could be
// stored for a voucher the authority holds with another one.
Respuesta leerRespuesta(const std::string& url, const pugi::xml_node& respuesta, const Pedido& pedido,
                        Eventos& eventos);

}  // namespace wsfe
}  // namespace authlib
