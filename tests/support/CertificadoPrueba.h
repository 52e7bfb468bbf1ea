#pragma once

#include <string>

namespace testsupport {

// A self-signed certificate valid from `desde` to `hasta` seconds from now, and its private
// key (EC P-256, no password): PEM, or DER when `der`.
void escribirCertificado(const std::string& certificado, const std::string& clave, long desde, long hasta,
                         bool der = false);

}  // namespace testsupport
