/*
 * Turns the argument list into a CommandLine and reads the short texts some options carry. The
 * bootstrap and shortcut modes are settled by the first argument and return at once. Otherwise
 * each window option gets its own pass over the list, so their order is free and a repeated option
 * overrides the earlier one. Passes don't skip values: a word taken as one option's value can
 * still match another option.
 */
#include "shell/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// strtol with Windows' 32-bit long: out-of-range values stop at the limits; non-numbers are 0.
int32_t decimal_value(const std::string& text) {
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

StartAction WindowOptions::start_action() const {
    // Auto-install wins even over a headless run; only Play gives way to a shot or an import.
    if (auto_install_dump) return StartAction::AutoInstall;
    if (play && !shot_file && !headless) return StartAction::Play;
    return StartAction::None;
}

CommandLine parse_command_line(const std::vector<std::string>& a) {
    CommandLine cl;
    const size_t n = a.size();
    if (n >= 2 && a[1] == "--bootstrap") {
        cl.mode = RunMode::Bootstrap;
        return cl;
    }
    // With fewer than six values after it, the word falls through and the arguments are read as
    // window options.
    if (n >= 8 && a[1] == "--shortcut") {
        cl.mode = RunMode::Shortcut;
        cl.shortcut = {a[2], a[3], a[4], a[5], a[6], a[7]};
        return cl;
    }

    WindowOptions& o = cl.window;
    for (size_t i = 1; i + 1 < n; ++i) {
        if (a[i] != "--shot") continue;
        o.shot_file = a[i + 1];
        // Whatever follows the file is taken as the page: in "--shot a.bmp --play" the page is
        // "--play", and play is set too.
        if (i + 2 < n) o.shot_page = a[i + 2];
    }
    if (n >= 3) {
        for (size_t i = 1; i + 1 < n; ++i) {
            if (a[i] == "--import") o.import_folder = a[i + 1];
        }
        if (n > 3) {
            for (size_t i = 1; i + 2 < n; ++i) {
                if (a[i] != "--import-pimlet") continue;
                o.pimlet_file = a[i + 1];
                o.pimlet_slot = decimal_value(a[i + 2]);
            }
        }
        for (size_t i = 1; i + 1 < n; ++i) {
            if (a[i] == "--auto-install") o.auto_install_dump = a[i + 1];
        }
    }
    for (size_t i = 1; i < n; ++i) {
        if (a[i] == "--play") o.play = true;
    }
    for (size_t i = 1; i + 1 < n; ++i) {
        // A rejected size leaves both numbers as they were, so an earlier valid one stands.
        if (a[i] == "--shot-size") parse_shot_size(a[i + 1], o.shot_width, o.shot_height);
    }
    if (o.import_folder || o.pimlet_file) {
        o.headless = true;
        o.shot_file = std::string();
    }
    return cl;
}

bool parse_shot_size(std::string_view text, int32_t& width, int32_t& height) {
    auto number = [](std::string_view digits, int32_t& out) {
        // Four digits at most keep v within 9999, so the sum cannot overflow.
        if (digits.empty() || digits.size() > 4) return false;
        int32_t v = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        if (v < 320 || v > 8192) return false;
        out = v;
        return true;
    };
    size_t x = text.find('x');
    int32_t w = 0;
    int32_t h = 0;
    // Both sides go into locals first, so "1280x100" fails on its height without changing the
    // caller's width.
    if (x == std::string_view::npos || !number(text.substr(0, x), w) ||
        !number(text.substr(x + 1), h)) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

MenuPage page_for_shot_word(std::string_view word) {
    if (word == "settings") return MenuPage::Settings;
    if (word == "saves") return MenuPage::Saves;
    if (word == "controls") return MenuPage::Controls;
    if (word == "more") return MenuPage::More;
    if (word == "install") return MenuPage::Install;
    return MenuPage::Home;
}

TestExit parse_test_exit(std::string_view text) {
    TestExit out;
    std::string s(text);
    size_t colon = s.find(':');
    // Cut at the first colon only: "3:C:\a.log" gives code 3 and path "C:\a.log".
    if (colon != std::string::npos) out.log_path = s.substr(colon + 1);

    // strtoul on a 32-bit unsigned long: the magnitude saturates at ULONG_MAX, and a leading
    // minus sign negates it modulo 2^32.
    const char* p = s.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    // Also stops a second sign, as in "--5", which strtoull would accept itself.
    if (*p < '0' || *p > '9') return out;  // not a number: 0
    errno = 0;
    // Base 0 reads "0x10" as 16 and "010" as 8, and stops at the colon.
    unsigned long long magnitude = std::strtoull(p, nullptr, 0);
    if (errno == ERANGE || magnitude > UINT32_MAX) {
        out.code = UINT32_MAX;
    } else {
        auto v = static_cast<uint32_t>(magnitude);
        // "-1" becomes 4294967295.
        out.code = negative ? 0u - v : v;
    }
    return out;
}
