#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace authlib {

std::string base64Encode(std::string_view bytes);
// Line breaks and blanks are skipped; anything else outside the alphabet is an error.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace authlib
