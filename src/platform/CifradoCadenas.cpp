/*
 * Encrypts texts with AES-256-GCM under a key kept in a file, and decrypts them again. A protected
 * text is the hex form of a 12-byte nonce, the ciphertext and a 16-byte tag, in that order;
 * Proteger and Descifrar must agree on that layout. CrearArchivoClave has to have produced the key
 * file beforehand, and leerClave reads it anew for each operation. Failures are raised as
 * ErrorCifrado.
 */
#include "platform/CifradoCadenas.h"

#include "platform/Ajustes.h"

#include "platform/SettingsStore.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace platform {

namespace {

constexpr int kLargoClave = 32;
constexpr int kLargoNonce = 12;
constexpr int kLargoTag = 16;

using Contexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Contexto nuevoContexto()
{
    Contexto ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw ErrorCifrado("No fue posible preparar el cifrado");
    return ctx;
}

// Reads the key, refusing a file other accounts could read or change.
QByteArray leerClave(const QString& archivoClave)
{
    if (archivoClave.isEmpty())
        throw ErrorCifrado("No se indicó el archivo de clave de la instalación");
    const QByteArray ruta = QFile::encodeName(archivoClave);
    const int fd = ::open(ruta.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ErrorCifrado("No fue posible leer el archivo de clave de la instalación");
    struct stat st {};
    // One byte more than a key, so that a longer file reads as 33 bytes and is refused instead of
    // being cut to a valid length.
    QByteArray clave(kLargoClave + 1, '\0');
    ssize_t leidos = -1;
    // Starts as true so that a failed fstat also ends in refusal.
    bool abierto = true;
    // The check is made on the open descriptor, so it concerns the very file that is read. Mode
    // 0600 passes; 0640 leaves a group bit set and is refused, as is anything but a regular file.
    if (::fstat(fd, &st) == 0) {
        abierto = (st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || !S_ISREG(st.st_mode);
        if (!abierto)
            leidos = ::read(fd, clave.data(), clave.size());
    }
    ::close(fd);
    if (abierto)
        throw ErrorCifrado("El archivo de clave de la instalación no debe ser accesible por otros usuarios");
    if (leidos != kLargoClave)
        throw ErrorCifrado("El archivo de clave de la instalación no es válido");
    clave.truncate(kLargoClave);
    return clave;
}

int valorHex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

const unsigned char* u(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
unsigned char* u(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }

}  // namespace

void CrearArchivoClave(const QString& archivoClave)
{
    QByteArray clave(kLargoClave, '\0');
    if (RAND_bytes(u(clave), kLargoClave) != 1)
        throw ErrorCifrado("No fue posible generar la clave");
    const QByteArray ruta = QFile::encodeName(archivoClave);
    // O_EXCL: an existing key protects texts already written with it.
    const int fd = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // errno must be read before another call can change it; it tells an existing key from other
    // failures.
    if (fd < 0)
        throw ErrorCifrado(errno == EEXIST ? "El archivo de clave ya existe"
                                           : "No fue posible crear el archivo de clave");
    // fchmod sets the exact mode whatever the process's umask, and fsync reports errors that
    // appear only when the data reaches the disk. If any step fails the file is removed, since a
    // partial key would make the next attempt stop at "already exists".
    const bool completo =
        ::fchmod(fd, 0600) == 0 && ::write(fd, clave.constData(), kLargoClave) == kLargoClave && ::fsync(fd) == 0;
    ::close(fd);
    OPENSSL_cleanse(clave.data(), clave.size());
    if (!completo) {
        ::unlink(ruta.constData());
        throw ErrorCifrado("No fue posible escribir el archivo de clave");
    }
}

QString Proteger(const QString& texto, const QString& archivoClave)
{
    QByteArray clave = leerClave(archivoClave);
    const QByteArray plano = texto.toUtf8();
    // GCM adds no padding, so sizes are exact: 10 bytes of UTF-8 give 12 + 10 + 16 = 38 bytes, or
    // 76 hex digits.
    QByteArray salida(kLargoNonce + plano.size() + kLargoTag, '\0');
    // A fresh nonce for each text: repeating one under the same key breaks GCM. It fills the first
    // 12 bytes of the output, where Descifrar looks for it.
    if (RAND_bytes(u(salida), kLargoNonce) != 1)
        throw ErrorCifrado("No fue posible generar el nonce");
    Contexto ctx = nuevoContexto();
    int n = 0, fin = 0;
    // The order matters: choose the cipher, set the nonce length, and only then load key and
    // nonce. The tag can be fetched only after the final step.
    const bool ok =
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kLargoNonce, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(clave), u(salida)) == 1 &&
        EVP_EncryptUpdate(ctx.get(), u(salida) + kLargoNonce, &n, u(plano), int(plano.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), u(salida) + kLargoNonce + n, &fin) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kLargoTag, u(salida) + kLargoNonce + plano.size()) == 1;
    // Wiped before the result is examined, so that success and failure both clear the key.
    OPENSSL_cleanse(clave.data(), clave.size());
    if (!ok)
        throw ErrorCifrado("No fue posible proteger el texto");
    return QString::fromLatin1(salida.toHex().toUpper());
}

// Does not report bad input: a pair with an invalid digit becomes a zero byte and an odd last
// digit is dropped, so "0A4G1" gives 0A 00. Descifrar's length and tag checks then judge the
// result.
QByteArray DecodificarHex(const QString& hex)
{
    QByteArray bytes(hex.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int alto = valorHex(hex[2 * i]);
        const int bajo = valorHex(hex[2 * i + 1]);
        bytes[i] = (alto < 0 || bajo < 0) ? '\0' : char(alto * 16 + bajo);
    }
    return bytes;
}

QString Descifrar(const QByteArray& bytes, const QString& archivoClave)
{
    QByteArray clave = leerClave(archivoClave);
    // Exactly 28 bytes is valid and stands for an empty text; anything shorter would make the
    // length below negative.
    if (bytes.size() < kLargoNonce + kLargoTag) {
        OPENSSL_cleanse(clave.data(), clave.size());
        throw ErrorCifrado("El texto protegido no es válido");
    }
    const int largo = int(bytes.size()) - kLargoNonce - kLargoTag;
    QByteArray plano(largo, '\0');
    QByteArray tag = bytes.right(kLargoTag);
    Contexto ctx = nuevoContexto();
    int n = 0, fin = 0;
    // The tag has to be set before the final step, which compares it. Until that succeeds the
    // decrypted bytes are unverified, so on failure they are wiped and never returned. A wrong key
    // and an altered text give the same error.
    const bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kLargoNonce, nullptr) == 1 &&
                    EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(clave), u(bytes)) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), u(plano), &n, u(bytes) + kLargoNonce, largo) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kLargoTag, u(tag)) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), u(plano) + n, &fin) == 1;
    OPENSSL_cleanse(clave.data(), clave.size());
    if (!ok) {
        OPENSSL_cleanse(plano.data(), plano.size());
        throw ErrorCifrado("El texto protegido no corresponde a la clave de la instalación");
    }
    return QString::fromUtf8(plano);
}

QString ArchivoClaveInstalacion() { return ajustes::ArchivoClave(); }

// The key file's name is looked up in the settings at each call; when it is empty, leerClave
// throws.
QString DescifrarProtegido(const QString& hex) { return Descifrar(DecodificarHex(hex), ArchivoClaveInstalacion()); }

}  // namespace platform
