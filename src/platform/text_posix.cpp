#include "platform/text.h"

namespace platform {

// POSIX paths are byte strings: they pass as they stand, whatever their bytes.
std::filesystem::path utf8_to_path(std::string_view utf8) {
    return std::filesystem::path(std::string(utf8));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return path.native();
}

namespace {

// The lone surrogates that stand for raw bytes: U+DC00 + the byte.
constexpr char32_t kRawByteBase = 0xDC00;

}  // namespace

std::wstring utf8_to_wide(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const size_t n = utf8_character(utf8.substr(i), cp);
        if (n == 0) {
            out.push_back(static_cast<wchar_t>(kRawByteBase + static_cast<unsigned char>(utf8[i])));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += n;
    }
    return out;
}

std::string wide_to_utf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t w : wide) {
        auto cp = static_cast<char32_t>(w);
        if (cp >= kRawByteBase && cp <= kRawByteBase + 0xFF) {
            out.push_back(static_cast<char>(cp - kRawByteBase));
        } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, cp);
        }
    }
    return out;
}

}  // namespace platform
