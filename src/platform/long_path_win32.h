// Paths handed to the Win32 file calls. Without the "\\?\" form those calls refuse a path of
// MAX_PATH characters or more unless the system allows long paths, so a long absolute path
// gets that form (which takes the path as it is: backslashes only, no "." or "..").
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace platform {

inline std::wstring win32_path(const std::filesystem::path& path) {
    std::wstring text = path.native();
    if (text.size() < MAX_PATH - 12 || text.rfind(L"\\\\?\\", 0) == 0) return text;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) return text;
    text = full.lexically_normal().make_preferred().native();
    if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
    if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\') return L"\\\\?\\" + text;
    return text;
}

}  // namespace platform
