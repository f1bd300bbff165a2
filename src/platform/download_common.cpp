#include <chrono>

#include "platform/download.h"

namespace platform {

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool download_address_allowed(std::string_view url, bool redirect) {
    if (starts_with_nocase(url, "https://")) return true;
    if (redirect || !plain_http_allowed()) return false;
    // The tests' server: 127.0.0.1 and a port, nothing else.
    constexpr std::string_view kLoopback = "http://127.0.0.1:";
    return starts_with_nocase(url, kLoopback);
}

DownloadPace::DownloadPace(uint64_t min_bytes_per_second, uint32_t window_seconds,
                           uint64_t start_ms)
    : needed_(min_bytes_per_second * window_seconds),
      window_ms_(uint64_t{window_seconds} * 1000),
      start_ms_(start_ms) {
    samples_.emplace_back(start_ms, 0);
}

bool DownloadPace::too_slow(uint64_t now_ms, uint64_t total_bytes) {
    if (window_ms_ == 0 || needed_ == 0) return false;
    if (samples_.empty() || now_ms >= samples_.back().first + 100) {
        samples_.emplace_back(now_ms, total_bytes);
    }
    // The oldest sample kept is the last one at least a window old.
    while (samples_.size() >= 2 && samples_[1].first + window_ms_ <= now_ms)
        samples_.pop_front();
    if (now_ms < start_ms_ + window_ms_) return false;
    const auto& [then_ms, then_bytes] = samples_.front();
    if (then_ms + window_ms_ > now_ms) return false;
    return total_bytes - then_bytes < needed_;
}

uint64_t steady_ms() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace platform
