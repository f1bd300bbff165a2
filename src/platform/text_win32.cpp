/*
 * Converts text between UTF-8 and UTF-16 through the Windows API; the path functions only wrap the
 * two text functions.
 */
#include "platform/text.h"

#include <windows.h>

namespace platform {

std::wstring utf8_to_wide(std::string_view utf8) {
    // The API fails on a length of zero, so empty text is answered first.
    if (utf8.empty()) return {};
    // The first call only counts, the second fills. With the length given, no terminating zero is
    // counted. Flags of 0 let malformed bytes through as U+FFFD.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    }
    return out;
}

std::string wide_to_utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                            nullptr, nullptr);
    }
    return out;
}

std::filesystem::path utf8_to_path(std::string_view utf8) {
    return std::filesystem::path(utf8_to_wide(utf8));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return wide_to_utf8(path.native());
}

}  // namespace platform
