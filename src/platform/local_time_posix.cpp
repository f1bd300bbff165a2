/*
 * Converts through the re-entrant C calls, which fill the caller's tm instead of a shared static
 * one.
 */
#include "platform/local_time.h"

namespace platform {

std::optional<std::tm> system_local_time(std::time_t t) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::nullopt;
    return tm;
}

std::optional<std::tm> system_utc_time(std::time_t t) {
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return std::nullopt;
    return tm;
}

}  // namespace platform
