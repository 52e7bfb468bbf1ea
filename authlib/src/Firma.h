#pragma once

#include <string>

namespace authlib {

// CMS SignedData of `contenido` (attached, signer certificate included), DER in base64. A PEM
// key protected with a password is read with `contrasena`.
std::string firmarCms(const std::string& contenido, const std::string& certificado, const std::string& clavePrivada,
                      const std::string& contrasena = {});

}  // namespace authlib
