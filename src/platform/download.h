// Fetching a web address into a file: URLDownloadToFileW on Windows, libcurl elsewhere.
// Every download is bounded: https only (redirects included), a minimum average speed over a
// window, a size limit, and a cancel the caller is asked about while it runs.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

struct DownloadLimits {
    // More than this many bytes (announced or received) ends the download.
    uint64_t max_bytes = 512ull << 20;
    // Fewer bytes than min_bytes_per_second x window_seconds within any window_seconds ends
    // it: a real slow line passes 10 KB a second, a server that trickles or stalls does not.
    uint64_t min_bytes_per_second = 10 * 1024;
    uint32_t window_seconds = 60;
    // Asked several times a second on the calling thread; true stops the download.
    std::function<bool()> cancelled;
};

// Sets up this thread for the download service (COM, apartment-threaded, on Windows).
void init_download_service();

// Fetches url into destination, which is created or replaced. One attempt, no retry. On
// failure last_failure() says why: Refused (not https), TooLarge, TooSlow or Cancelled by the
// limits, else System with the result code (the HRESULT on Windows, and on POSIX the urlmon
// code nearest to what went wrong, so both builds print the same kind of number).
bool download_url_to_file(const std::wstring& url, const std::filesystem::path& destination,
                          const DownloadLimits& limits = {});

// [SECTION] Shared by both builds' download code

// True for an address the download layer fetches: https, or plain http to 127.0.0.1 where
// plain_http_allowed() says so. A redirect must always lead to https.
bool download_address_allowed(std::string_view url, bool redirect);

// False in the launcher. The download tests' server speaks plain http on 127.0.0.1, so the test
// programs link a replacement (tests/support/plain_http_for_tests.cpp) that allows it there.
bool plain_http_allowed();

// The minimum average speed over a sliding window, fed the running byte count.
class DownloadPace {
  public:
    DownloadPace(uint64_t min_bytes_per_second, uint32_t window_seconds, uint64_t start_ms);
    // True once a whole window has passed with fewer bytes in it than the minimum.
    bool too_slow(uint64_t now_ms, uint64_t total_bytes);

  private:
    uint64_t needed_;  // bytes within one window
    uint64_t window_ms_;
    uint64_t start_ms_;
    std::deque<std::pair<uint64_t, uint64_t>> samples_;  // (time, total), oldest first
};

// Milliseconds of a steady clock.
uint64_t steady_ms();

}  // namespace platform
