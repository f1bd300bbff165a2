// Local time for the stamps and dates the launcher shows or writes. Every conversion of a moment
// to local time goes through here, so that tests can fix both "now" and the time zone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace platform {

// Seconds since 1 January 1970 UTC: the fixed moment when a test set one, else the system clock.
int64_t unix_now();

// The broken-down local time of a moment; nullopt when the C library cannot convert it.
std::optional<std::tm> local_time(int64_t unix_seconds);

// strftime of `format` on the local time of the moment, into a buffer of `buffer_size` bytes
// (the terminating zero included). Empty when the moment cannot be converted or the text does
// not fit.
std::string format_local_time(const char* format, int64_t unix_seconds, size_t buffer_size);

// Test seam: a fixed "now", and a fixed offset from UTC in place of the system's time zone.
// nullopt gives back the system's own.
void set_clock_for_tests(std::optional<int64_t> fixed_now, std::optional<int32_t> utc_offset);

}  // namespace platform
