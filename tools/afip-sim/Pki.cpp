/*
 * Creates a small certificate authority with OpenSSL and writes it to a folder with one server and
 * two client certificates signed by it. crearPki makes a key and a name for each, emitir builds
 * and signs the certificate, and guardar writes both as PEM. The authority must come first because
 * its certificate and key sign the others. Failures that go through check surface as
 * std::runtime_error. Keys and certificates are freed by their unique_ptr, names by hand.
 */
#include "Pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace afipsim {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// Turns an OpenSSL or system failure into an exception whose message is "no se pudo " followed by
// what, so what must read as an infinitive phrase.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("no se pudo ") + what);
}

Key nuevaClave()
{
    Key k(EVP_RSA_gen(2048), EVP_PKEY_free);
    check(k != nullptr, "generar una clave RSA");
    return k;
}

void extension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context tells OpenSSL which certificates to read: "hash" takes the subject's public key
    // and "keyid" the issuer's key identifier.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "armar una extensión");
    // X509_add_ext stores a copy, so ext still belongs to this function and is freed below. The -1
    // appends it after the others.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// With a null issuer and issuerKey the certificate signs itself, as the CA does; the two must be
// given or omitted together, or the issuer name would not match the signing key.
Cert emitir(EVP_PKEY* key, X509_NAME* subject, X509* issuer, EVP_PKEY* issuerKey, long serial, bool ca,
            const char* altNames, long dias = kDiasCertificado)
{
    Cert cert(X509_new(), X509_free);
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Seconds from now. With dias = -1 the certificate ended a day ago and began 365 days before
    // that; otherwise it begins an hour ago, so a clock slightly behind still finds it valid.
    const long hasta = dias * 24 * 3600;
    // An expired certificate was valid for a year before it expired, as the authority's are.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), hasta < 0 ? hasta - 365L * 24 * 3600 : -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), hasta);
    X509_set_pubkey(cert.get(), key);
    X509_set_subject_name(cert.get(), subject);
    X509* parent = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(parent));
    extension(cert.get(), parent, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    // Needs the public key set above, and must precede the authority identifier: for the
    // self-signed CA the parent is this same certificate, and its key identifier has to exist to
    // be copied.
    extension(cert.get(), parent, NID_subject_key_identifier, "hash");
    extension(cert.get(), parent, NID_authority_key_identifier, "keyid:always");
    extension(cert.get(), parent, NID_key_usage,
              ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
    if (altNames)
        extension(cert.get(), parent, NID_subject_alt_name, altNames);
    // Signing comes last because the signature covers all the fields and extensions set before it.
    // X509_sign returns the signature's size, or 0 on failure.
    check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "firmar un certificado");
    return cert;
}

// The caller owns the name and frees it; emitir may be done with it by then, as the certificate
// keeps its own copy. Parts are added in the order given.
X509_NAME* nombre(std::initializer_list<std::pair<const char*, std::string>> parts)
{
    X509_NAME* n = X509_NAME_new();
    for (const auto& [field, value] : parts)
        X509_NAME_add_entry_by_txt(n, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()), -1,
                                   -1, 0);
    return n;
}

FILE* abrir(const std::filesystem::path& p, mode_t mode)
{
    // The mode given to open is reduced by the umask and ignored for a file that already exists,
    // hence the fchmod before anything is written.
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    check(fd >= 0, "crear un archivo");
    ::fchmod(fd, mode);
    // From here the stream owns the descriptor, and fclose closes both.
    FILE* f = ::fdopen(fd, "w");
    check(f != nullptr, "crear un archivo");
    return f;
}

void guardar(const std::filesystem::path& dir, const std::string& base, X509* cert, EVP_PKEY* key)
{
    FILE* c = abrir(dir / (base + ".pem"), 0644);
    PEM_write_X509(c, cert);
    std::fclose(c);
    FILE* k = abrir(dir / (base + ".key"), 0600);
    // No cipher and no passphrase: the key is stored unencrypted and can be loaded without a
    // prompt.
    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(k);
}

}  // namespace

// Running it again over the same folder replaces the files with a new CA, so certificates copied
// from an earlier run no longer verify against ca.pem. The lifetime diasCliente applies to the
// clients alone.
void crearPki(const std::string& dir, int64_t cuit, long diasCliente)
{
    std::filesystem::create_directories(dir);
    Key caKey = nuevaClave();
    X509_NAME* caName = nombre({{"C", "AR"}, {"O", "AFIP simulada"}, {"CN", "Autoridad de prueba"}});
    Cert ca = emitir(caKey.get(), caName, nullptr, nullptr, 1, true, nullptr);
    X509_NAME_free(caName);

    Key serverKey = nuevaClave();
    X509_NAME* serverName = nombre({{"C", "AR"}, {"O", "AFIP simulada"}, {"CN", "localhost"}});
    Cert server = emitir(serverKey.get(), serverName, ca.get(), caKey.get(), 2, false, "DNS:localhost,IP:127.0.0.1");
    X509_NAME_free(serverName);

    guardar(dir, "ca", ca.get(), caKey.get());
    guardar(dir, "server", server.get(), serverKey.get());

    // Two computers of the same company, each with its own certificate.
    const std::pair<const char*, const char*> clientes[] = {{"client", "facturacion"}, {"client2", "facturacion 2"}};
    // The CA is 1 and the server 2, so the clients get 3 and 4; serials must not repeat under one
    // issuer.
    long serie = 3;
    for (const auto& [archivo, cn] : clientes) {
        Key clientKey = nuevaClave();
        // Both clients carry the same "CUIT n" in serialNumber and differ in their CN, key and
        // serial.
        X509_NAME* clientName = nombre(
            {{"C", "AR"}, {"O", "Empresa de prueba"}, {"CN", cn}, {"serialNumber", "CUIT " + std::to_string(cuit)}});
        Cert client = emitir(clientKey.get(), clientName, ca.get(), caKey.get(), serie++, false, nullptr, diasCliente);
        X509_NAME_free(clientName);
        guardar(dir, archivo, client.get(), clientKey.get());
    }
}

}  // namespace afipsim
