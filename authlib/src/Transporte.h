#pragma once

#include <pugixml.hpp>

#include <string>

typedef void CURL;

namespace authlib {

// SOAP 1.1 over HTTPS with one libcurl handle, so the connection is reused between calls.
// Peer and host verification are always on.
class Transporte {
public:
    Transporte();
    ~Transporte();
    Transporte(const Transporte&) = delete;
    Transporte& operator=(const Transporte&) = delete;

    // `urlTlsCompatible`, when not empty, is the one address whose server may negotiate a
    // Diffie-Hellman group shorter than OpenSSL's default level accepts (security level 1);
    // every other address keeps the default.
    void configurar(const std::string& autoridadCertificante, long segundosConexion, long segundosTotal,
                    const std::string& urlTlsCompatible = {});

    // Posts an envelope and returns the first element of the answer's Body, kept in `doc`.
    // Throws Error for transport, HTTP and format failures, FallaSoap for a fault.
    pugi::xml_node llamar(const std::string& url, const std::string& soapAction, const std::string& sobre,
                          pugi::xml_document& doc);

private:
    CURL* curl_;
    std::string autoridad_;
    std::string urlTlsCompatible_;
    long segundosTotal_ = 60;
};

}  // namespace authlib
