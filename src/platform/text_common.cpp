/*
 * Decodes, cuts, encodes and escapes UTF-8 by hand, with no system call and no state kept between
 * calls. The strict decoder alone decides what counts as a character: the cutter and the terminal
 * escaper both ask it, and take its 0 to mean that no character starts at that byte. The encoder
 * is its inverse and leaves the range to its caller.
 */
#include "platform/text.h"

namespace platform {

size_t utf8_character(std::string_view bytes, char32_t& code_point) {
    if (bytes.empty()) return 0;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    // A continuation byte (80 to BF) or a lead from F8 up fits no pattern and gives 0.
    const size_t length = (lead >> 5) == 0x6    ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    if (length == 0 || bytes.size() < length) return 0;
    // The mask keeps the lead's payload bits: for E2 82 AC, 0x7F >> 3 is 0x0F, so cp goes 0x2,
    // 0x82, 0x20AC.
    char32_t cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[k]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // The shortest form only: an overlong ".." (C0 AE C0 AE) must not read as "..".
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    // Written only on success; after a 0 the caller's variable is as it was.
    code_point = cp;
    return length;
}

size_t utf8_cut(std::string_view bytes, size_t max) {
    if (bytes.size() <= max) return bytes.size();
    // A character that crosses `max` starts at most three bytes before it.
    for (size_t back = 1; back <= 3 && back <= max; ++back) {
        char32_t cp = 0;
        const size_t n = utf8_character(bytes.substr(max - back), cp);
        // "abc" and E2 82 AC cut at 4: one byte back, at index 3, a character of 3 bytes starts,
        // and 3 > 1 puts the cut at 3. A 0 here may be a continuation byte, so the search goes
        // further back.
        if (n > back) return max - back;
        if (n != 0) break;  // a whole character ends at or before `max`
    }
    return max;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string terminal_safe(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    auto escape = [&](std::string_view raw) {
        for (char c : raw) {
            // Where char is signed, a byte from 0x80 up would be negative and index outside kHex.
            const auto b = static_cast<unsigned char>(c);
            out += "\\x";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0xF]);
        }
    };
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp = 0;
        const size_t n = utf8_character(bytes.substr(i), cp);
        if (n == 0) {
            escape(bytes.substr(i, 1));
            ++i;
            continue;
        }
        const bool control = (cp < 0x20 && cp != '\t') || (cp >= 0x7F && cp < 0xA0) ||
                             cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
                             (cp >= 0x2066 && cp <= 0x2069);
        if (control) {
            escape(bytes.substr(i, n));
        } else {
            out.append(bytes.substr(i, n));
        }
        i += n;
    }
    return out;
}

}  // namespace platform
