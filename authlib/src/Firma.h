#pragma once

#include <string>

namespace authlib {

// CMS SignedData of `contenido` (attached, signer certificate included), DER in base64.
std::string firmarCms(const std::string& contenido, const std::string& certificado, const std::string& clavePrivada);

}  // namespace authlib
