#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/fs.h"

namespace platform {

std::filesystem::path own_executable_path() {
    // The layout assumes ordinary installation paths: a longer path is cut by the call.
    wchar_t buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (n == 0) return {};
    return std::filesystem::path(std::wstring(buffer, n));
}

}  // namespace platform

namespace platform {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path.c_str(), wide_mode.c_str());
}

}  // namespace platform
