/*
 * Signs a text with a certificate and its private key and returns the signed message as base64.
 * The files are read again at each call and nothing is kept between calls. The checks go from the
 * files to the pair they form: certificate readable, certificate in force, key readable, key
 * matching the certificate, and only then the signature. Each failure throws an Error worded for
 * the user, while OpenSSL's own error details are discarded.
 */
#include "Firma.h"

#include "Base64.h"
#include "Error.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace authlib {
namespace {

// Closes the file at the end of its block, also when an Error is thrown there. `f` is null if the
// file did not open, and an instance must not be copied, since both would close it.
struct Archivo {
    explicit Archivo(const std::string& ruta) : f(std::fopen(ruta.c_str(), "rb")) {}
    ~Archivo()
    {
        if (f)
            std::fclose(f);
    }
    FILE* f;
};

// Never asks for a password: the configured one, if any, else a protected key is reported.
int contrasenaDada(char* buf, int tam, int, void* dato)
{
    // OpenSSL takes 0 as "no password" and the read fails. A password longer than its buffer is
    // refused rather than cut. `dato` is null when a certificate is read.
    const auto* c = static_cast<const std::string*>(dato);
    if (!c || c->empty() || c->size() > static_cast<size_t>(tam))
        return 0;
    c->copy(buf, c->size());
    return static_cast<int>(c->size());
}

// dd/mm/aaaa in local time, as the user reads dates.
std::string fecha(const ASN1_TIME* t)
{
    std::tm utc{};
    if (ASN1_TIME_to_tm(t, &utc) != 1)
        return "?";
    // Certificate times are UTC, so the day can change on the way to local time: 01:30 UTC on 10
    // May is shown as 09/05 at UTC-3.
    const std::time_t instante = timegm(&utc);
    std::tm local{};
    localtime_r(&instante, &local);
    char texto[16];
    std::strftime(texto, sizeof texto, "%d/%m/%Y", &local);
    return texto;
}

// The authority refuses a login signed outside the certificate's validity with a fault
// that names no file and no date; said here, before asking it.
void exigirVigencia(X509* cert, const std::string& certificado)
{
    const ASN1_TIME* hasta = X509_get0_notAfter(cert);
    const ASN1_TIME* desde = X509_get0_notBefore(cert);
    // Negative means the date has passed, positive that it is still to come; hence the opposite
    // signs of the two tests.
    if (X509_cmp_current_time(hasta) < 0)
        throw Error("El certificado " + certificado + " venció el " + fecha(hasta) +
                    ": la A.F.I.P. rechaza todo pedido firmado con él. Renuévelo ante la A.F.I.P. y configure el "
                    "nuevo certificado en los parámetros de conexión.");
    if (X509_cmp_current_time(desde) > 0)
        throw Error("El certificado " + certificado + " recién es válido desde el " + fecha(desde) +
                    ": verifique la fecha y hora de esta computadora o use el certificado vigente.");
}

}  // namespace

std::string firmarCms(const std::string& contenido, const std::string& certificado, const std::string& clavePrivada,
                      const std::string& contrasena)
{
    if (certificado.empty() || clavePrivada.empty())
        throw Error("Faltan el certificado o la clave privada en los parámetros de conexión con la A.F.I.P.");
    std::unique_ptr<X509, decltype(&X509_free)> cert(nullptr, X509_free);
    {
        Archivo a(certificado);
        if (!a.f)
            throw Error("No se puede abrir el certificado " + certificado + ".");
        cert.reset(PEM_read_X509(a.f, nullptr, contrasenaDada, nullptr));
        if (!cert) {
            // The PEM attempt has consumed the file, so the DER one must start again from the
            // beginning.
            std::rewind(a.f);
            cert.reset(d2i_X509_fp(a.f, nullptr));
        }
    }
    if (!cert)
        throw Error("El archivo " + certificado + " no contiene un certificado X.509 (PEM o DER).");
    // Done before the key is opened, so an expired certificate is what gets reported even if the
    // key has a problem as well.
    exigirVigencia(cert.get(), certificado);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> clave(nullptr, EVP_PKEY_free);
    {
        Archivo a(clavePrivada);
        if (!a.f)
            throw Error("No se puede abrir la clave privada " + clavePrivada + ".");
        // The const_cast only suits the callback's void pointer; contrasenaDada does not modify
        // the text. The DER attempt below takes no password.
        clave.reset(PEM_read_PrivateKey(a.f, nullptr, contrasenaDada, const_cast<std::string*>(&contrasena)));
        if (!clave) {
            std::rewind(a.f);
            clave.reset(d2i_PrivateKey_fp(a.f, nullptr));
        }
    }
    // A failed PEM attempt leaves entries in the thread's OpenSSL error queue even when DER then
    // succeeds; left there, they could be mistaken for errors of a later operation such as a TLS
    // read.
    ERR_clear_error();
    if (!clave)
        throw Error("El archivo " + clavePrivada +
                    (contrasena.empty() ? " no contiene una clave privada legible sin contraseña (PEM o DER); si está "
                                          "protegida, indique su contraseña protegida en la configuración."
                                        : " no contiene una clave privada (PEM o DER) que se abra con la contraseña "
                                          "configurada."));
    if (X509_check_private_key(cert.get(), clave.get()) != 1) {
        ERR_clear_error();
        throw Error("La clave privada " + clavePrivada + " no corresponde al certificado " + certificado + ".");
    }
    // The BIO reads straight from `contenido` without copying it, so the text must stay unchanged
    // until the signature is done.
    std::unique_ptr<BIO, decltype(&BIO_free)> entrada(
        BIO_new_mem_buf(contenido.data(), static_cast<int>(contenido.size())), BIO_free);
    // CMS_BINARY signs the bytes as they are; without it OpenSSL would convert the line ends to
    // CRLF first.
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_sign(cert.get(), clave.get(), nullptr, entrada.get(), CMS_BINARY), CMS_ContentInfo_free);
    // Starting from null makes i2d_CMS_ContentInfo allocate the buffer, which is then ours to
    // release, after base64Encode has read it.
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
