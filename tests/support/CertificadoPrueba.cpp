/*
 * Builds a throwaway key and a certificate signed with that same key, then writes each to its own
 * file. The OpenSSL objects are held by unique_ptr, so they are freed on the throwing paths too.
 */
#include "support/CertificadoPrueba.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace testsupport {

void escribirCertificado(const std::string& certificado, const std::string& clave, long desde, long hasta, bool der)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> k(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> c(X509_new(), X509_free);
    if (!k || !c)
        throw std::runtime_error("no se pudo generar el certificado de prueba");
    // The field counts from 0, so 2 means X.509 version 3.
    X509_set_version(c.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.get()), 1);
    // Both limits are offsets from the current time and may be negative: -7200 and -3600 give a
    // certificate that expired an hour ago.
    X509_gmtime_adj(X509_getm_notBefore(c.get()), desde);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), hasta);
    X509_NAME* n = X509_get_subject_name(c.get());
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("facturacion"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(n, "serialNumber", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("CUIT 20111111112"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(c.get(), n);
    X509_set_pubkey(c.get(), k.get());
    // Signing comes after every field is set, because the signature covers them.
    if (X509_sign(c.get(), k.get(), EVP_sha256()) <= 0)
        throw std::runtime_error("no se pudo firmar el certificado de prueba");

    FILE* fc = std::fopen(certificado.c_str(), "wb");
    FILE* fk = std::fopen(clave.c_str(), "wb");
    const bool bien = fc && fk &&
                      (der ? i2d_X509_fp(fc, c.get()) == 1 && i2d_PrivateKey_fp(fk, k.get()) == 1
                           : PEM_write_X509(fc, c.get()) == 1 &&
                                 PEM_write_PrivateKey(fk, k.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1);
    // Both files are closed before the throw below, so a failed write leaves no handle open.
    if (fc)
        std::fclose(fc);
    if (fk)
        std::fclose(fk);
    if (!bien)
        throw std::runtime_error("no se pudo escribir " + certificado);
}

}  // namespace testsupport
