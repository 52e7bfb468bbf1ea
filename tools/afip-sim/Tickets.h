#pragma once

#include "Estado.h"
#include "Sobre.h"

#include <openssl/x509.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

namespace afipsim {

// How long WSAA refuses a second ticket to a certificate that got one, in each environment.
inline constexpr long kVentanaHomologacion = 600;
inline constexpr long kVentanaProduccion = 120;

// WSAA's loginCms and the tickets it issued, kept in the state file.
class Tickets {
public:
    Tickets(const std::string& pkiDir, Estado& estado, long segundosTicket, long segundosVentana);
    ~Tickets();
    Tickets(const Tickets&) = delete;
    Tickets& operator=(const Tickets&) = delete;

    Respuesta login(const pugi::xml_node& op, const std::string& envNs);
    // Empty when Auth holds a valid ticket of its CUIT; otherwise the error code and text.
    std::pair<int, std::string> validar(const pugi::xml_node& op, int64_t& cuit);
    int emitidos() const { return emitidos_; }
    long ventana() const { return segundosVentana_; }
    void ventana(long segundos) { segundosVentana_ = segundos; }

private:
    Estado& estado_;
    long segundosTicket_;
    long segundosVentana_;
    X509_STORE* ca_ = nullptr;
    X509_STORE* caSinFechas_ = nullptr;  // the same CA, validity dates not checked
    int emitidos_ = 0;
};

}  // namespace afipsim
