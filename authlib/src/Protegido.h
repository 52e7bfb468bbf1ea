#pragma once

#include <string>

namespace authlib {

// The plain text of a text protected as the installation protects its connection strings
// (hex of nonce, AES-256-GCM ciphertext and tag under the 32 bytes of the installation's key
// file, which only its owner may read). Throws Error without the key or the text.
std::string descifrarProtegido(const std::string& hex, const std::string& archivoClave);

}  // namespace authlib
