#include <windows.h>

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
