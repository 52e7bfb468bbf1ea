#pragma once

#include "Configuracion.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace authlib {

class Transporte;

struct Ticket {
    std::string url;  // the WSAA that issued it
    std::string token;
    std::string sign;
    std::string generacion;  // xsd:dateTime as the authority wrote it
    std::string vencimiento;
    std::time_t vence = 0;
};

// Access tickets of WSAA for one service, cached per CUIT, service and environment in a
// 0600 file of the ticket folder (the working directory unless configured), shared by every
// process under a file lock.
class Wsaa {
public:
    static constexpr const char* kServicio = "wsfe";
    // A ticket is renewed this long before it expires.
    static constexpr long kMargenSegundos = 600;
    // Waited beyond the end of a refusal before logging in again.
    static constexpr long kHolguraSegundos = 2;

    // `carpeta` is the working directory. When the authority refuses a login for a ticket this
    // installation lacks, waits for the refusal to end and asks once more, if the configuration
    // allows it; a refusal that stands ends the logins of the call.
    const Ticket& ticket(const Configuracion& cfg, Transporte& t, const std::string& carpeta, int64_t cuit);
    // A new export call may log in again.
    void nuevaLlamada() { bloqueo_.reset(); }

    // `carpeta` is the ticket folder.
    static std::string archivoCache(const Configuracion& cfg, const std::string& carpeta, int64_t cuit);

    // One certificate the installation logs in with.
    struct Credencial {
        std::string certificado, clavePrivada, contrasena;
        bool alterna = false;
    };

private:
    Ticket pedir(const Configuracion& cfg, const Credencial& c, Transporte& t, const std::string& carpeta,
                 const std::string& archivo);
    // Asks with the first certificate and, when the authority holds a ticket of it that we lost,
    // with the second one.
    Ticket pedirConAlguna(const Configuracion& cfg, Transporte& t, const std::string& carpeta,
                          const std::string& archivo, int64_t cuit);

    std::optional<Ticket> memoria_;
    std::string archivoMemoria_;
    bool renovacionRechazada_ = false;
    std::optional<std::string> bloqueo_;  // why this call's logins ended
};

}  // namespace authlib
