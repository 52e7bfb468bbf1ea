#pragma once

#include "Comprobantes.h"
#include "Estado.h"
#include "Fallas.h"
#include "Sobre.h"
#include "Tickets.h"

#include <pugixml.hpp>

#include <map>
#include <string>

namespace afipsim {

struct Opciones {
    std::string pkiDir;
    std::string estado;  // state file; the voucher journal is kept beside it
    long segundosTicket = 12 * 3600;
    // How long a certificate that got a ticket is refused another: the authority's homologation
    // service refuses for 10 minutes, the production one for 2.
    long segundosVentana = kVentanaHomologacion;
    Fallas fallas;
};

// The tax authority's WSAA and WSFEv1 as far as the library relies on them.
class Simulador {
public:
    explicit Simulador(Opciones opciones);
    Simulador(const Simulador&) = delete;
    Simulador& operator=(const Simulador&) = delete;

    Respuesta atender(const Solicitud& s);

private:
    Respuesta control(const Solicitud& s);
    Respuesta wsfe(const Solicitud& s, const pugi::xml_node& op, const std::string& envNs);
    std::string estadisticas() const;

    Opciones op_;
    Estado estado_;
    Tickets tickets_;
    Comprobantes comprobantes_;
    int solicitudes_ = 0;
    std::map<std::string, std::string> ultimos_;  // last request body per operation
    std::map<std::string, int> porOperacion_;     // requests per operation
};

}  // namespace afipsim
