#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace platform {

class ErrorCifrado : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Protected texts (connection strings, the dictionary password): AES-256-GCM under the
// 32-byte key of an installation's key file. Hex text of nonce (12 bytes), ciphertext and tag
// (16 bytes). The key file must be readable by its owner only.

// Writes a new random key file (mode 0600); refuses to overwrite one.
void CrearArchivoClave(const QString& archivoClave);
QString Proteger(const QString& texto, const QString& archivoClave);
// Hex decoding as the session does it: each pair of hex digits is one byte, a pair that is
// not hexadecimal gives byte 0.
QByteArray DecodificarHex(const QString& hex);
// The plain text of decoded bytes; throws ErrorCifrado when the key file is missing, too
// open, or the bytes were not protected with it (the message never holds the key or text).
QString Descifrar(const QByteArray& bytes, const QString& archivoClave);

// The installation's key file: the value "ArchivoClave" of the machine key
// "\\Software\\Norvel\\Brisa2000\\Instalacion" in the settings store.
QString ArchivoClaveInstalacion();
// DecodificarHex and Descifrar with that key file.
QString DescifrarProtegido(const QString& hex);

}  // namespace platform
