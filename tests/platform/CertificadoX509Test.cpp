/*
 * Checks that VencimientoCertificado gives the end of validity, in UTC, of a certificate stored as
 * PEM or DER, and no value for other input. Certificates are generated into a temporary folder
 * with validity given in seconds from now, then each file is read back.
 */
#include "platform/CertificadoX509.h"

#include "support/CertificadoPrueba.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr long kDia = 24 * 3600;

TEST(CertificadoX509, ReadsTheEndOfValidityOfPemAndDerAndNothingElse)
{
    QTemporaryDir dir;
    const auto ruta = [&](const char* nombre) { return dir.filePath(QString::fromLatin1(nombre)); };
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    testsupport::escribirCertificado(ruta("anual.pem").toStdString(), ruta("anual.key").toStdString(), -kDia,
                                     365 * kDia);
    // Ended ten days ago: an expired certificate must still give its date. The last argument asks
    // for DER.
    testsupport::escribirCertificado(ruta("vencido.der").toStdString(), ruta("vencido.key").toStdString(), -400 * kDia,
                                     -10 * kDia, true);
    QFile texto(ruta("texto.pem"));
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    // The PEM frame is right but the content is not, so looking at the markers alone would not be
    // enough.
    texto.write("-----BEGIN CERTIFICATE-----\nno es base64\n-----END CERTIFICATE-----\n");
    texto.close();

    struct Caso {
        const char* archivo;
        // Empty means that no date may be returned, as for a private key or a missing file.
        std::optional<long> segundos;  // notAfter from now
    };
    const Caso casos[] = {
        {"anual.pem", 365 * kDia},   {"vencido.der", -10 * kDia},     {"anual.key", std::nullopt},
        {"texto.pem", std::nullopt}, {"no_existe.pem", std::nullopt},
    };
    for (const Caso& c : casos) {
        const std::optional<QDateTime> vence = platform::VencimientoCertificado(ruta(c.archivo));
        ASSERT_EQ(vence.has_value(), c.segundos.has_value()) << c.archivo;
        if (!vence)
            continue;
        EXPECT_EQ(vence->timeSpec(), Qt::UTC) << c.archivo;
        // The generator reads the clock after "ahora" was taken, hence the five seconds of
        // tolerance.
        EXPECT_NEAR(static_cast<double>(ahora.secsTo(*vence)), static_cast<double>(*c.segundos), 5.0) << c.archivo;
    }
}

}  // namespace
