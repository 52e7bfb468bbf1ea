/*
 * Converts moments and calendar dates to and from the text forms used with the authority. The
 * writers use the local zone of the process, while the parsers calculate in UTC with timegm, so
 * what they return does not depend on the machine's zone.
 */
#include "XsdTime.h"

#include <cstdio>

namespace authlib {

std::string xsdDateTime(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    const long off = tm.tm_gmtoff;
    // The sign is split off first, so that it is not repeated in hours and minutes: -10800 gives
    // 10800 and prints as "-03:00".
    const long a = off < 0 ? -off : off;
    char zone[24];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", off < 0 ? '-' : '+', a / 3600, (a % 3600) / 60);
    return std::string(buf) + zone;
}

std::optional<std::time_t> parseXsdDateTime(std::string_view text)
{
    const std::string s(text);
    int y, mo, d, h, mi, se, used = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &se, &used) != 6)
        return std::nullopt;
    // %n stores how many characters were read but is not counted in the 6, so i starts just after
    // the seconds.
    size_t i = static_cast<size_t>(used);
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        }
    long offset = 0;
    if (i < s.size()) {
        if (s[i] == 'Z' && i + 1 == s.size()) {
        } else if ((s[i] == '+' || s[i] == '-') && s.size() - i == 6 && s[i + 3] == ':') {
            int oh, om;
            if (std::sscanf(s.c_str() + i + 1, "%2d:%2d", &oh, &om) != 2)
                return std::nullopt;
            // Local time minus offset is UTC: 12:00:00-03:00 has offset -10800 and becomes
            // 15:00:00 UTC.
            offset = (oh * 3600L + om * 60L) * (s[i] == '-' ? -1 : 1);
        } else {
            return std::nullopt;
        }
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = se;
    return timegm(&tm) - offset;
}

std::optional<std::time_t> parseYyyymmdd(std::string_view text)
{
    if (text.size() != 8)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    const std::string s(text);
    std::tm tm{};
    tm.tm_year = std::stoi(s.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(s.substr(4, 2)) - 1;
    tm.tm_mday = std::stoi(s.substr(6, 2));
    tm.tm_hour = 12;
    // timegm normalizes its argument, so an impossible date comes back changed: 20260230 turns
    // into March 2 and is refused by the comparison.
    std::tm normal = tm;
    const std::time_t t = timegm(&normal);
    if (normal.tm_mday != tm.tm_mday || normal.tm_mon != tm.tm_mon || normal.tm_year != tm.tm_year)
        return std::nullopt;
    return t;
}

std::string yyyymmdd(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

}  // namespace authlib
