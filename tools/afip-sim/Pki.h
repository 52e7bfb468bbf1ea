#pragma once

#include <cstdint>
#include <string>

namespace afipsim {

// Writes a test CA (ca.pem, ca.key), a server certificate for 127.0.0.1 and localhost
// (server.pem, server.key) and a client certificate for the given CUIT (client.pem,
// client.key) into a folder. Keys are written 0600.
void crearPki(const std::string& dir, int64_t cuit);

}  // namespace afipsim
