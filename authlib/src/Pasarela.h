#pragma once

#include "Configuracion.h"
#include "Transporte.h"
#include "Wsaa.h"
#include "Wsfe.h"

#include <cstdint>
#include <string>

namespace authlib {

struct Lote;

// The library's state for one company, behind the seven exports. Every operation throws
// Error with a message for the user.
class Pasarela {
public:
    void inicializar(const std::string& trabajo, int64_t cuit);

    // One lot in the program's XML form in, the answer lot out.
    std::string autorizar(const std::string& xml);
    wsfe::Estado estado();
    int64_t ultimo(int ptoVta, int cbteTipo);
    Ticket autenticar();
    Configuracion configuracion() const;
    void guardar(const std::string& certificado, const std::string& clave, const std::string& origen);

private:
    Configuracion preparar();
    wsfe::Auth auth(const Configuracion& cfg);
    // A voucher refused as not the next number, whose number the authority already
    // authorized for the very same voucher, gets that CAE: its first answer was lost.
    void recuperarPerdidos(const Configuracion& cfg, const wsfe::Pedido& pedido, const wsfe::Respuesta& r, Lote& lote);
    template <class F>
    auto conTicket(const Configuracion& cfg, F llamada);

    bool iniciada_ = false;
    std::string trabajo_;
    int64_t cuit_ = 0;
    Transporte transporte_;
    Wsaa wsaa_;
    // Seen since the last lot's answer, which reports them.
    wsfe::Eventos eventos_;
};

}  // namespace authlib
