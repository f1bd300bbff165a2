/*
 * Reads the clock and turns moments into local time or text, looking first at two process-wide
 * overrides. Formatting goes through local_time, which picks one of the platform's two
 * conversions, so a fixed offset reaches the formatted text too.
 */
#include <chrono>
#include <vector>

#include "platform/local_time.h"

namespace platform {

// The C library's conversions, one per platform.
std::optional<std::tm> system_local_time(std::time_t t);
std::optional<std::tm> system_utc_time(std::time_t t);

namespace {

std::optional<int64_t> g_fixed_now;
std::optional<int32_t> g_utc_offset;

}  // namespace

int64_t unix_now() {
    if (g_fixed_now) return *g_fixed_now;
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<std::tm> local_time(int64_t unix_seconds) {
    // The offset is added first and the sum read as UTC: with 3600, moment 0 gives 01:00 on 1
    // January 1970, whatever the system's zone.
    if (g_utc_offset)
        return system_utc_time(static_cast<std::time_t>(unix_seconds + *g_utc_offset));
    return system_local_time(static_cast<std::time_t>(unix_seconds));
}

std::string format_local_time(const char* format, int64_t unix_seconds, size_t buffer_size) {
    std::optional<std::tm> tm = local_time(unix_seconds);
    if (!tm || buffer_size == 0) return {};
    std::vector<char> buffer(buffer_size, '\0');
    // strftime returns 0 when the text and its terminating zero do not fit: a four-digit "%Y"
    // needs a buffer_size of 5.
    size_t n = std::strftime(buffer.data(), buffer.size(), format, &*tm);
    return std::string(buffer.data(), n);
}

void set_clock_for_tests(std::optional<int64_t> fixed_now, std::optional<int32_t> utc_offset) {
    g_fixed_now = fixed_now;
    g_utc_offset = utc_offset;
}

}  // namespace platform
