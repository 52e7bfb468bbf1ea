#pragma once

#include "Simulador.h"

#include <openssl/ssl.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <string>

namespace afipsim {

// HTTPS on 127.0.0.1 only, one thread per connection, keep-alive; requests are handled
// one at a time by the simulator.
class Servidor {
public:
    // TLS as the server is deployed.
    enum class Tls {
        Moderno,  // OpenSSL's defaults, TLS 1.2 and later
        Dhe1024,  // as the authority's production WSFEv1: TLS 1.2, DHE key exchange only, a 1024-bit group
    };

    Servidor(Simulador& sim, const std::string& pkiDir, int puerto, Tls tls = Tls::Moderno);
    ~Servidor();
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;

    int puerto() const { return puerto_; }
    // Serves until nothing happened for `segundosInactivo` or the parent process is gone.
    void correr(int segundosInactivo);
    // Held while a request changes the simulator's state, so the process can stop between requests.
    std::mutex& cerrojo() { return mutex_; }

private:
    void conexion(int fd);

    Simulador& sim_;
    SSL_CTX* ctx_ = nullptr;
    int escucha_ = -1;
    int puerto_ = 0;
    std::mutex mutex_;
    std::atomic<std::time_t> ultimaActividad_;
    std::atomic<int> abiertas_{0};
};

}  // namespace afipsim
