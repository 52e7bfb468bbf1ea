#pragma once

#include "Estado.h"
#include "Fallas.h"
#include "Sobre.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace afipsim {

// WSFEv1's voucher operations: the last numbers (in the state file) and the authorized
// vouchers (in a journal beside it, one line each).
class Comprobantes {
public:
    explicit Comprobantes(Estado& estado);

    // Every voucher is checked in order; one rejected rejects the later ones of the request, whose
    // numbers would no longer follow.
    void solicitar(const pugi::xml_node& op, pugi::xml_node result, int64_t cuit, const Fallas& fallas);
    void consultar(const pugi::xml_node& op, pugi::xml_node result);
    void ultimoAutorizado(const pugi::xml_node& op, pugi::xml_node result);
    // The points of sale that have authorized vouchers.
    std::vector<int> puntosDeVenta();
    int autorizados() const { return autorizados_; }

private:
    pugi::xml_node ultimo(int ptoVta, int cbteTipo, bool crear);
    pugi::xml_node comprobante(int ptoVta, int cbteTipo, int64_t nro);
    void registrar(const pugi::xml_node& comprobante);
    std::string nuevoCae();

    Estado& estado_;
    std::string diario_;
    pugi::xml_document comprobantes_;
    int autorizados_ = 0;
    long long caeSecuencia_ = 0;
};

}  // namespace afipsim
