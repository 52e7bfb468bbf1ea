/*
 * Accepts TLS connections on the loopback address, reads HTTP/1.1 requests from them into a
 * Solicitud and writes each Respuesta back. The constructor prepares the TLS context and the
 * listening socket, so the port is known before correr starts to accept. correr hands each
 * accepted socket to a detached thread that runs conexion. Those threads share the simulator,
 * whose calls are made under mutex_, and ultimaActividad_, which they update and correr reads to
 * decide when the server has been idle too long.
 */
#include "Servidor.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace afipsim {
namespace {

// Compared with the offset of the blank line that ends the header: 65536 still passes, 65537
// closes the connection.
constexpr size_t kMaxCabecera = 64 * 1024;
constexpr size_t kMaxCuerpo = 16 * 1024 * 1024;

// The unsigned char parameter matters: tolower is undefined for the negative values a plain char
// can hold.
std::string minusculas(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Both ends are inclusive, hence the + 1: " text/xml " has b = 1 and e = 8 and gives the 8
// characters between. A string of only spaces and tabs gives an empty one.
std::string recortar(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

const char* razon(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    default:
        return "Error";
    }
}

// RFC 2409's 1024-bit group (generator 2): what the authority's production WSFEv1 server
// negotiates, and what OpenSSL 3 clients refuse at their default security level.
EVP_PKEY* grupoDh1024()
{
    BIGNUM* p = BN_get_rfc2409_prime_1024(nullptr);
    BIGNUM* g = BN_new();
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
    EVP_PKEY* dh = nullptr;
    // The chain stops at the first failure, so params and dh stay null when their step is not
    // reached, and the frees below accept null.
    const bool ok = p && g && bld && ctx && BN_set_word(g, 2) == 1 &&
                    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_FFC_P, p) == 1 &&
                    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_FFC_G, g) == 1 &&
                    (params = OSSL_PARAM_BLD_to_param(bld)) != nullptr && EVP_PKEY_fromdata_init(ctx) == 1 &&
                    EVP_PKEY_fromdata(ctx, &dh, EVP_PKEY_KEY_PARAMETERS, params) == 1;
    // The builder refers to p and g until OSSL_PARAM_BLD_to_param has run, so they are freed only
    // after the whole chain.
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(g);
    BN_free(p);
    if (!ok)
        throw std::runtime_error("no se pudo armar el grupo Diffie-Hellman de 1024 bits");
    // The caller owns the key; SSL_CTX_set0_tmp_dh_pkey takes it over when it succeeds.
    return dh;
}

// Sends all of `datos`, advancing by what SSL_write took each time. False means the connection can
// no longer be used; an empty string succeeds without a call.
bool escribir(SSL* ssl, const std::string& datos)
{
    size_t hecho = 0;
    while (hecho < datos.size()) {
        const int n = SSL_write(ssl, datos.data() + hecho, static_cast<int>(datos.size() - hecho));
        if (n <= 0)
            return false;
        hecho += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

Servidor::Servidor(Simulador& sim, const std::string& pkiDir, int puerto, Tls tls) : sim_(sim)
{
    // The idle time counts from here, so a server that nobody ever connects to also stops.
    ultimaActividad_ = std::time(nullptr);
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    if (tls == Tls::Dhe1024) {
        // TLS 1.3 has no such key exchange; level 0 lets this side offer the short group.
        SSL_CTX_set_max_proto_version(ctx_, TLS1_2_VERSION);
        SSL_CTX_set_security_level(ctx_, 0);
        // With the automatic choice off, OpenSSL uses the group set below instead of picking one
        // itself.
        SSL_CTX_set_dh_auto(ctx_, 0);
        // Level 0 has to be set before this: OpenSSL checks the strength of the group as it is
        // installed and would refuse 1024 bits.
        if (SSL_CTX_set_cipher_list(ctx_, "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-AES128-SHA") !=
                1 ||
            SSL_CTX_set0_tmp_dh_pkey(ctx_, grupoDh1024()) != 1)
            throw std::runtime_error("no se pudo configurar TLS con DHE de 1024 bits");
    }
    // The certificate goes first, so that loading the key also checks that the two belong
    // together.
    if (SSL_CTX_use_certificate_chain_file(ctx_, (pkiDir + "/server.pem").c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, (pkiDir + "/server.key").c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("no se pudo cargar el certificado del servidor de " + pkiDir);

    escucha_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets a restarted server take the same port while old connections are still in TIME_WAIT.
    const int uno = 1;
    ::setsockopt(escucha_, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(puerto));
    if (::bind(escucha_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(escucha_, 64) != 0)
        throw std::runtime_error("no se pudo escuchar en 127.0.0.1:" + std::to_string(puerto));
    // With port 0 the kernel picks a free one; reading the address back gives puerto() the real
    // number.
    socklen_t len = sizeof addr;
    ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&addr), &len);
    puerto_ = ntohs(addr.sin_port);
}

Servidor::~Servidor()
{
    if (escucha_ >= 0)
        ::close(escucha_);
    SSL_CTX_free(ctx_);
}

void Servidor::correr(int segundosInactivo)
{
    // When the parent dies this process gets another parent, so a changed getppid() is the sign to
    // stop.
    const pid_t padre = ::getppid();
    for (;;) {
        pollfd p{escucha_, POLLIN, 0};
        // The 500 ms limit makes the loop reach the two exit checks below even when no connection
        // comes.
        if (::poll(&p, 1, 500) > 0) {
            const int fd = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                ultimaActividad_ = std::time(nullptr);
                ++abiertas_;
                // `fd` is captured by value because the loop goes on to other connections
                // meanwhile. The thread is never joined: correr returns without waiting for open
                // connections.
                std::thread([this, fd] {
                    conexion(fd);
                    --abiertas_;
                }).detach();
            }
        }
        if (::getppid() != padre)
            return;
        // Zero or less turns the idle exit off. The comparison is strict: with 60, the loop ends
        // once 61 whole seconds have passed.
        if (segundosInactivo > 0 && std::time(nullptr) - ultimaActividad_ > segundosInactivo)
            return;
    }
}

// Owns `fd`. Serves requests in turn until the client closes or asks to, a read or write fails, or
// a limit is passed. Bytes beyond the current request stay in `buffer` and begin the next one.
void Servidor::conexion(int fd)
{
    // A read that receives nothing for 30 seconds fails, which ends an idle keep-alive connection
    // and its thread.
    timeval espera{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    std::string buffer;
    char tmp[16384];
    // Reads until the buffer holds `marca` (or `largo` bytes when `marca` is empty).
    auto leerHasta = [&](const char* marca, size_t largo, size_t& pos) {
        for (;;) {
            // The buffer is examined before reading, as an earlier read may have brought enough.
            // With an empty `marca` and `largo` 0 this succeeds at once, so a request without a
            // body does not wait.
            pos = *marca ? buffer.find(marca) : (buffer.size() >= largo ? largo : std::string::npos);
            if (pos != std::string::npos)
                return true;
            const int n = SSL_read(ssl, tmp, sizeof tmp);
            if (n <= 0 || buffer.size() > kMaxCuerpo)
                return false;
            buffer.append(tmp, static_cast<size_t>(n));
        }
    };
    bool seguir = SSL_accept(ssl) == 1;
    while (seguir) {
        size_t fin;
        if (!leerHasta("\r\n\r\n", 0, fin) || fin > kMaxCabecera)
            break;
        ultimaActividad_ = std::time(nullptr);
        Solicitud s;
        size_t largo = 0;
        bool cerrar = false, troceado = false, continuar = false;
        {
            // The last header line has no CR LF here, since `fin` is where the final CR LF CR LF
            // begins; the loop takes it when `sig` is npos.
            const std::string cabecera = buffer.substr(0, fin);
            size_t pos = cabecera.find("\r\n");
            const std::string primera = cabecera.substr(0, pos);
            const auto sp1 = primera.find(' ');
            const auto sp2 = primera.find(' ', sp1 + 1);
            s.metodo = primera.substr(0, sp1);
            // For "POST /control HTTP/1.1", sp1 is 4 and sp2 is 13, so the 8 characters from 5 on
            // are the path.
            s.ruta = sp1 == std::string::npos ? std::string() : primera.substr(sp1 + 1, sp2 - sp1 - 1);
            while (pos != std::string::npos) {
                const size_t sig = cabecera.find("\r\n", pos + 2);
                const std::string linea =
                    cabecera.substr(pos + 2, sig == std::string::npos ? std::string::npos : sig - pos - 2);
                // Advanced before the `continue` below, or a line without a colon would be read
                // forever.
                pos = sig;
                // Only the first colon separates, so a URL in the value stays whole.
                const auto dp = linea.find(':');
                if (dp == std::string::npos)
                    continue;
                const std::string nombre = minusculas(recortar(linea.substr(0, dp)));
                const std::string valor = recortar(linea.substr(dp + 1));
                if (nombre == "content-length")
                    largo = std::stoul(valor);
                else if (nombre == "soapaction")
                    s.soapAction = valor.size() >= 2 && valor.front() == '"' && valor.back() == '"'
                                       ? valor.substr(1, valor.size() - 2)
                                       : valor;
                else if (nombre == "content-type")
                    s.contentType = valor;
                else if (nombre == "connection")
                    cerrar = minusculas(valor) == "close";
                else if (nombre == "transfer-encoding")
                    troceado = minusculas(valor).find("chunked") != std::string::npos;
                else if (nombre == "expect")
                    continuar = minusculas(valor) == "100-continue";
            }
        }
        if (largo > kMaxCuerpo)
            break;
        // Drops the header and its 4 closing bytes, so the buffer now starts with the body.
        buffer.erase(0, fin + 4);
        // The client is waiting for this go-ahead before it sends the body; if part of the body is
        // already here, it is not waiting.
        if (continuar && buffer.empty() && !escribir(ssl, "HTTP/1.1 100 Continue\r\n\r\n"))
            break;
        if (troceado) {
            // Each chunk: its size in hex, CR LF, the data, CR LF; size 0 and an empty line end it.
            for (;;) {
                size_t eol;
                if (!(seguir = leerHasta("\r\n", 0, eol)))
                    break;
                // Conversion stops at the first character that is not hexadecimal, so an extension
                // is ignored: "1a;x=1" gives 26.
                const size_t trozo = std::stoul(buffer.substr(0, eol), nullptr, 16);
                buffer.erase(0, eol + 2);
                if (trozo == 0) {
                    seguir = leerHasta("\r\n", 0, eol);
                    buffer.erase(0, eol + 2);
                    break;
                }
                size_t listo;
                if (s.cuerpo.size() + trozo > kMaxCuerpo || !(seguir = leerHasta("", trozo + 2, listo)))
                    break;
                // The wait above covered the data and its CR LF together, 7 bytes for a chunk of
                // 5; only the data joins the body, and both leave the buffer.
                s.cuerpo += buffer.substr(0, trozo);
                buffer.erase(0, trozo + 2);
            }
            if (!seguir)
                break;
        } else {
            size_t listo;
            if (!leerHasta("", largo, listo))
                break;
            s.cuerpo = buffer.substr(0, largo);
            buffer.erase(0, largo);
        }

        Respuesta r;
        {
            // Released before the delay and the writing, so a slow answer holds up only its own
            // connection.
            std::lock_guard<std::mutex> lock(mutex_);
            try {
                r = sim_.atender(s);
            } catch (const std::exception& e) {
                // An exception becomes a 500 with its message as the body, and the connection goes
                // on.
                r = Respuesta{};
                r.status = 500;
                r.contentType = "text/plain; charset=utf-8";
                r.cuerpo = e.what();
            }
        }
        if (r.demoraMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(r.demoraMs));
        // The reads below end when the client closes or stays silent for the 30 seconds of the
        // receive timeout.
        if (r.sinRespuesta) {
            // Keep the client waiting until it gives up, as when the answer is lost on the way.
            while (SSL_read(ssl, tmp, sizeof tmp) > 0) {
            }
            break;
        }
        const std::string salida = "HTTP/1.1 " + std::to_string(r.status) + " " + razon(r.status) +
                                   "\r\nContent-Type: " + r.contentType +
                                   "\r\nContent-Length: " + std::to_string(r.cuerpo.size()) +
                                   (cerrar ? "\r\nConnection: close" : "") + "\r\n\r\n" + r.cuerpo;
        ultimaActividad_ = std::time(nullptr);
        if (!escribir(ssl, salida) || cerrar)
            break;
    }
    // SSL_shutdown still writes to the socket, so it comes before the close; SSL_free does not
    // close a descriptor given by SSL_set_fd.
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
}

}  // namespace afipsim
