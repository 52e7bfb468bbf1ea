/*
 * Converts bytes to base64 text and back through OpenSSL's EVP block functions, correcting the
 * lengths they work with to the real number of characters or bytes.
 */
#include "Base64.h"

#include <openssl/evp.h>

namespace authlib {

std::string base64Encode(std::string_view bytes)
{
    // Four characters per started group of three bytes, plus the NUL that EVP_EncodeBlock appends:
    // 5 bytes need 4 * 2 + 1 = 9, and the resize drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            clean.push_back(c);
    if (clean.size() % 4 != 0)
        return std::nullopt;
    std::string out(clean.size() / 4 * 3 + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t len = static_cast<size_t>(n);
    // "QQ==" counts as 3 bytes; each closing = takes one off, leaving 1.
    if (!clean.empty() && clean.back() == '=')
        --len;
    if (clean.size() > 1 && clean[clean.size() - 2] == '=')
        --len;
    out.resize(len);
    return out;
}

}  // namespace authlib
