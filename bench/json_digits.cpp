// Parse time of a progress line holding a number of 1,000,000 digits, on both builds (the
// Windows one under Wine). Reference in the same go, interleaved in pairs: the C++ library's
// std::from_chars on the same whole number (one linear pass over the same digits; the C
// library's strtod is quadratic in the digit count on Windows). Medians of the pairs.
// Targets: the whole line parsed in under 0.1 s, and within 10 times the reference.
// Run: build/linux-release/bench/json_digits, build/win64/bench/json_digits.exe (under Wine)
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/json.h"

namespace {

template <typename F>
double seconds_of(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main() {
    const std::string digits = "0." + std::string(1000000, '1');
    const std::string line = "{\"ev\":\"progress\",\"done\":" + digits + ",\"total\":1}";
    double value = 0;
    double reference = 0;
    std::vector<double> parse;
    std::vector<double> from_chars;
    for (int i = 0; i < 7; ++i) {
        parse.push_back(seconds_of([&] { value = parse_json(line).member("done").number; }));
        from_chars.push_back(seconds_of(
            [&] { std::from_chars(digits.data(), digits.data() + digits.size(), reference); }));
    }
    const double p = median(parse);
    const double r = median(from_chars);
    const double ratio = r > 0 ? p / r : 0;
    const bool fast = p < 0.1;
    const bool near = ratio <= 10;
    std::printf("parse_json, 1,000,000 digits: %.4f s (%.6f) (target under 0.1 s)%s\n", p, value,
                fast ? "" : " MISSED");
    std::printf(
        "from_chars, the same digits: %.4f s (%.6f); parse_json %.2fx (target at most "
        "10x)%s\n",
        r, reference, ratio, near ? "" : " MISSED");
    std::printf("%s\n", fast && near ? "all targets met" : "MISSED");
    return 0;
}
