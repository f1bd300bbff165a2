// Paths handed to the Win32 file calls. Without the "\\?\" form those calls refuse a path of
// MAX_PATH characters or more unless the system allows long paths, and they drop a space or a
// dot at the end of any name ("Ugc " becomes "Ugc"), so a long absolute path and a path with
// such a name get that form (which takes the path as it is: backslashes only, no "." or "..").
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace platform {

// True when a name in the path ends in a space or a dot (other than "." and "..").
inline bool has_trailing_dot_or_space(const std::wstring& text) {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != L'\\' && text[i] != L'/') continue;
        std::wstring_view name(text.data() + start, i - start);
        if (!name.empty() && name != L"." && name != L".." &&
            (name.back() == L' ' || name.back() == L'.')) {
            return true;
        }
        start = i + 1;
    }
    return false;
}

inline std::wstring win32_path(const std::filesystem::path& path) {
    std::wstring text = path.native();
    if (text.rfind(L"\\\\?\\", 0) == 0) return text;
    if (text.size() < MAX_PATH - 12 && !has_trailing_dot_or_space(text)) return text;
    // GetFullPathNameW, behind absolute(), drops those same spaces and dots: only a relative
    // path goes through it.
    std::error_code ec;
    std::filesystem::path full = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
    if (ec) return text;
    text = full.lexically_normal().make_preferred().native();
    if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
    if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\') return L"\\\\?\\" + text;
    return text;
}

}  // namespace platform
