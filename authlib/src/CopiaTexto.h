#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace authlib {

// An error text for a caller's buffer: cut at a UTF-8 character boundary when it does not fit,
// always NUL-terminated, nothing written without room.
inline void CopiarTextoCortado(char* buffer, size_t capacidad, const std::string& texto)
{
    if (!buffer || capacidad == 0)
        return;
    size_t n = std::min(texto.size(), capacidad - 1);
    while (n > 0 && n < texto.size() && (static_cast<unsigned char>(texto[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, texto.data(), n);
    buffer[n] = '\0';
}

}  // namespace authlib
