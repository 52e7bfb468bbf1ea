#pragma once

#include <cstdint>
#include <string>

namespace afipsim {

constexpr long kDiasCertificado = 3650;

// Writes a test CA (ca.pem, ca.key), a server certificate for 127.0.0.1 and localhost
// (server.pem, server.key) and two client certificates for the given CUIT (client.pem,
// client.key and client2.pem, client2.key) into a folder. Keys are written 0600. The client
// certificates expire `diasCliente` days from now; a negative count issues them already expired.
void crearPki(const std::string& dir, int64_t cuit, long diasCliente = kDiasCertificado);

}  // namespace afipsim
