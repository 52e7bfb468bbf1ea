#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The service's parameter tables, as far as the simulator knows them: what FEParamGet*
// answers and what FECAESolicitar accepts come from here.
namespace afipsim {

struct TipoComprobante {
    int id;
    const char* desc;
    char clase;  // 'A' or 'B'
    bool nota;   // debit or credit note
};

struct TipoIva {
    int id;
    const char* desc;
    long long centesimos;  // the rate in hundredths of a percent
};

struct Moneda {
    const char* id;
    const char* desc;
    double cotizacion;  // the official rate in pesos
};

struct CondicionIva {
    int id;
    const char* desc;
    char clase;  // the voucher class it is valid for
};

// How many vouchers one FECAESolicitar may carry (FECompTotXRequest).
constexpr int kRegistrosPorPedido = 250;

// Null for an id the table does not have.
const TipoComprobante* tipoComprobante(int64_t id);
const TipoIva* tipoIva(int64_t id);
const Moneda* moneda(const std::string& id);
const CondicionIva* condicionIva(int64_t id);
bool conceptoValido(int64_t id);
bool tributoValido(int64_t id);

// The FEParamGet* operations the simulator answers.
bool esConsultaDeParametros(const std::string& operacion);
// Writes the answer of one of them (Auth already checked) into its Result element; the
// points of sale are those that have authorized vouchers.
void consultarParametros(const std::string& operacion, const pugi::xml_node& op, pugi::xml_node result,
                         const std::vector<int>& puntosDeVenta);

}  // namespace afipsim
