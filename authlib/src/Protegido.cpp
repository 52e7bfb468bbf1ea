/*
 * Recovers a secret text from its hex form with AES-256-GCM. The key file is read first, then the
 * text is decoded into bytes that are used in place as nonce, ciphertext and tag. Key and plain
 * text sit in buffers that are wiped on destruction, and each failure leaves by throwing Error.
 */
#include "Protegido.h"

#include "Error.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace authlib {
namespace {

constexpr size_t kLargoClave = 32, kLargoNonce = 12, kLargoTag = 16;

// Wiped on every way out.
struct Secreto {
    std::vector<unsigned char> bytes;
    // Buffers get their full size before the secret is written and are only shrunk afterwards,
    // because growing would reallocate and leave an unwiped copy behind.
    ~Secreto() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

void leerClave(const std::string& archivo, Secreto& clave)
{
    if (archivo.empty())
        throw Error("La configuración tiene una contraseña de clave privada protegida pero no indica el archivo de "
                    "clave de la instalación (<archivoClave>).");
    const int fd = ::open(archivo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error("No se puede leer el archivo de clave de la instalación " + archivo + ".");
    struct stat st {};
    // The spare byte exposes files that are too long: 33 bytes or more read as 33 and fail the
    // length check below.
    clave.bytes.assign(kLargoClave + 1, 0);
    ssize_t leidos = -1;
    // Checked on the open descriptor, so the file examined is the one read. Mode 0640 leaves a
    // group bit and is refused, 0600 passes; a failed fstat counts as refused.
    const bool abierto = ::fstat(fd, &st) != 0 || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || !S_ISREG(st.st_mode);
    if (!abierto)
        leidos = ::read(fd, clave.bytes.data(), clave.bytes.size());
    ::close(fd);
    if (abierto)
        throw Error("El archivo de clave de la instalación " + archivo + " no debe ser accesible por otros usuarios.");
    if (leidos != static_cast<ssize_t>(kLargoClave))
        throw Error("El archivo de clave de la instalación " + archivo + " no es válido.");
    clave.bytes.resize(kLargoClave);
}

int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string descifrarProtegido(const std::string& texto, const std::string& archivoClave)
{
    Secreto clave;
    leerClave(archivoClave, clave);
    std::vector<unsigned char> bytes(texto.size() / 2);
    // At least 28 bytes, or 56 hex digits, so the subtraction for the ciphertext length cannot go
    // below zero.
    bool legible = texto.size() % 2 == 0 && bytes.size() >= kLargoNonce + kLargoTag;
    for (size_t i = 0; legible && i < bytes.size(); ++i) {
        const int alto = hex(texto[2 * i]), bajo = hex(texto[2 * i + 1]);
        legible = alto >= 0 && bajo >= 0;
        bytes[i] = static_cast<unsigned char>(alto * 16 + bajo);
    }
    if (!legible)
        throw Error("La contraseña protegida de la clave privada no es un texto protegido válido.");
    const int largo = static_cast<int>(bytes.size() - kLargoNonce - kLargoTag);
    Secreto plano;
    plano.bytes.assign(static_cast<size_t>(largo) + 1, 0);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0, fin = 0;
    // The order matters: cipher, nonce length, key and nonce, data, tag. Only the final step
    // checks the tag, so the plain text must not be used before it succeeds.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kLargoNonce, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, clave.bytes.data(), bytes.data()) == 1 &&
        EVP_DecryptUpdate(ctx.get(), plano.bytes.data(), &n, bytes.data() + kLargoNonce, largo) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kLargoTag, bytes.data() + kLargoNonce + largo) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), plano.bytes.data() + n, &fin) == 1;
    if (!ok)
        throw Error("La contraseña protegida de la clave privada no corresponde al archivo de clave de la "
                    "instalación " +
                    archivoClave + ".");
    return std::string(plano.bytes.begin(), plano.bytes.begin() + largo);
}

}  // namespace authlib
