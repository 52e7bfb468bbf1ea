#include "Firma.h"

#include "Base64.h"
#include "Error.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

namespace authlib {
namespace {

struct Archivo {
    explicit Archivo(const std::string& ruta) : f(std::fopen(ruta.c_str(), "rb")) {}
    ~Archivo()
    {
        if (f)
            std::fclose(f);
    }
    FILE* f;
};

// Never asks for a password: a protected key is reported instead.
int sinClave(char*, int, int, void*) { return 0; }

}  // namespace

std::string firmarCms(const std::string& contenido, const std::string& certificado, const std::string& clavePrivada)
{
    if (certificado.empty() || clavePrivada.empty())
        throw Error("Faltan el certificado o la clave privada en los parámetros de conexión con la A.F.I.P.");
    std::unique_ptr<X509, decltype(&X509_free)> cert(nullptr, X509_free);
    {
        Archivo a(certificado);
        if (!a.f)
            throw Error("No se puede abrir el certificado " + certificado + ".");
        cert.reset(PEM_read_X509(a.f, nullptr, sinClave, nullptr));
        if (!cert) {
            std::rewind(a.f);
            cert.reset(d2i_X509_fp(a.f, nullptr));
        }
    }
    if (!cert)
        throw Error("El archivo " + certificado + " no contiene un certificado X.509 (PEM o DER).");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> clave(nullptr, EVP_PKEY_free);
    {
        Archivo a(clavePrivada);
        if (!a.f)
            throw Error("No se puede abrir la clave privada " + clavePrivada + ".");
        clave.reset(PEM_read_PrivateKey(a.f, nullptr, sinClave, nullptr));
        if (!clave) {
            std::rewind(a.f);
            clave.reset(d2i_PrivateKey_fp(a.f, nullptr));
        }
    }
    ERR_clear_error();
    if (!clave)
        throw Error("El archivo " + clavePrivada +
                    " no contiene una clave privada legible sin contraseña (PEM o DER).");
    if (X509_check_private_key(cert.get(), clave.get()) != 1) {
        ERR_clear_error();
        throw Error("La clave privada " + clavePrivada + " no corresponde al certificado " + certificado + ".");
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> entrada(
        BIO_new_mem_buf(contenido.data(), static_cast<int>(contenido.size())), BIO_free);
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_sign(cert.get(), clave.get(), nullptr, entrada.get(), CMS_BINARY), CMS_ContentInfo_free);
    unsigned char* der = nullptr;
    const int largo = cms ? i2d_CMS_ContentInfo(cms.get(), &der) : -1;
    ERR_clear_error();
    if (largo <= 0)
        throw Error("No se pudo firmar el pedido de ticket de acceso con el certificado " + certificado + ".");
    std::string r = base64Encode(std::string_view(reinterpret_cast<char*>(der), static_cast<size_t>(largo)));
    OPENSSL_free(der);
    return r;
}

}  // namespace authlib
