// Parse time of a progress line holding a number of 1,000,000 digits, on both builds (the
// Windows one under Wine). Reference in the same run: the C library's strtod on the same
// digits, cut to 100,000 (on Windows it is quadratic in the digit count: the whole million
// takes it about 30 s). Target: the whole line parsed in under 0.1 s.
// Run: build/linux-release/bench/json_digits, build/win64/bench/json_digits.exe (under Wine)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "install/json.h"

namespace {

template <typename F>
double seconds_of(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const std::string digits = "0." + std::string(1000000, '1');
    const std::string line = "{\"ev\":\"progress\",\"done\":" + digits + ",\"total\":1}";
    double value = 0;
    double parse = 1e9;
    for (int i = 0; i < 5; ++i) {
        parse =
            std::min(parse, seconds_of([&] { value = parse_json(line).member("done").number; }));
    }
    const std::string shorter = digits.substr(0, 100002);
    double reference = 0;
    const double strtod_s = seconds_of([&] { reference = std::strtod(shorter.c_str(), nullptr); });
    std::printf(
        "parse_json, 1,000,000 digits: %.4f s (%.6f); strtod, 100,000 digits: %.4f s "
        "(%.6f)\n",
        parse, value, strtod_s, reference);
    return 0;
}
