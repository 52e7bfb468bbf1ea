#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace authlib {

// xsd:dateTime in local time with its offset, as the authority writes ticket times.
std::string xsdDateTime(std::time_t t);
// Reads an xsd:dateTime with "Z", an offset or no zone (taken as UTC); fractions are ignored.
std::optional<std::time_t> parseXsdDateTime(std::string_view text);
// "yyyymmdd" of a moment in local time.
std::string yyyymmdd(std::time_t t);
// Noon UTC of a "yyyymmdd" calendar date; empty for anything else.
std::optional<std::time_t> parseYyyymmdd(std::string_view text);

}  // namespace authlib
