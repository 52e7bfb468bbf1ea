/*
 * Reads a certificate's expiry with OpenSSL, trying PEM first and then DER on the same bytes;
 * every failure ends in an empty result.
 */
#include "platform/CertificadoX509.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>

namespace platform {

std::optional<QDateTime> VencimientoCertificado(const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A certificate is a few KB; anything far larger is not one.
    const QByteArray datos = f.read(1024 * 1024);
    // The BIO reads from the array without copying it, so `datos` must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(datos.constData(), static_cast<int>(datos.size())),
                                                  BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                     X509_free);
    if (!cert) {
        const auto* p = reinterpret_cast<const unsigned char*>(datos.constData());
        cert.reset(d2i_X509(nullptr, &p, static_cast<long>(datos.size())));
    }
    // A failed PEM attempt leaves errors in the thread's queue, where later OpenSSL calls could
    // find them.
    ERR_clear_error();
    std::tm tm{};
    if (!cert || ASN1_TIME_to_tm(X509_get0_notAfter(cert.get()), &tm) != 1)
        return std::nullopt;
    // tm counts years from 1900 and months from 0: 130 and 0 mean January 2030.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                     Qt::UTC);
}

}  // namespace platform
