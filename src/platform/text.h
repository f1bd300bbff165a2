// UTF-8 <-> native path text. Paths are UTF-16 inside on Windows; every conversion between a
// UTF-8 string and a path goes through these two functions (never path::string()).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

std::filesystem::path utf8_to_path(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

// Windows' own wide text. On POSIX a wide text is only the launcher's own carrier of bytes (a
// command line before it is split into argv): each well-formed UTF-8 character becomes its code
// point and every other byte b the lone surrogate U+DC00 + b, which wide_to_utf8 turns back into
// b, so any byte string makes the round trip unchanged.
std::wstring utf8_to_wide(std::string_view utf8);
std::string wide_to_utf8(std::wstring_view wide);

// The well-formed UTF-8 character at the start of `bytes` (shortest form, no surrogate, at most
// U+10FFFF): its length in bytes, 1 to 4, with its code point in `code_point`; 0 when the bytes
// there are not one (or there are none).
size_t utf8_character(std::string_view bytes, char32_t& code_point);

// The longest start of `bytes` of at most `max` bytes that ends between characters: a
// well-formed character that would be cut at `max` is left out whole; bad bytes are each a
// character of their own, so a text of them is cut at `max` itself.
size_t utf8_cut(std::string_view bytes, size_t max);

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate: the caller's to check).
void append_utf8(std::string& out, char32_t code_point);

// A text as it may go to a terminal, on one line: every control character (C0 but TAB, DEL, the
// C1 controls, U+2028 and U+2029, and the direction embeddings, overrides and isolates, which
// would show the rest of the line in another order) and every byte that is not part of
// well-formed UTF-8 is written as \xHH, the
// byte's value in two lower-case hex digits (ESC is \x1b, a C1 CSI is \xc2\x9b). So no escape
// sequence, line end or NUL reaches the terminal; what follows an ESC is plain text without it.
// Printable text, tabs and backslashes stay as they are.
std::string terminal_safe(std::string_view bytes);

// Case folding of the ASCII letters only; every other byte (all of UTF-8 beyond ASCII) stays.
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

}  // namespace platform
