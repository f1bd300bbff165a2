/*
 * Converts through the CRT's 64-bit calls, which take the result first and return an error number,
 * zero for success.
 */
#include <time.h>

#include "platform/local_time.h"

namespace platform {

std::optional<std::tm> system_local_time(std::time_t t) {
    std::tm tm{};
    __time64_t t64 = t;
    if (_localtime64_s(&tm, &t64) != 0) return std::nullopt;
    return tm;
}

std::optional<std::tm> system_utc_time(std::time_t t) {
    std::tm tm{};
    __time64_t t64 = t;
    if (_gmtime64_s(&tm, &t64) != 0) return std::nullopt;
    return tm;
}

}  // namespace platform
