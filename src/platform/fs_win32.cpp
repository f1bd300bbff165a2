#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/fs.h"
#include "platform/text.h"

namespace platform {

std::filesystem::path own_executable_path() {
    // The layout assumes ordinary installation paths: a longer path is cut by the call.
    wchar_t buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (n == 0) return {};
    return std::filesystem::path(std::wstring(buffer, n));
}

bool copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::string& message) {
    if (CopyFileW(from.c_str(), to.c_str(), FALSE)) return true;
    DWORD error = GetLastError();
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = n && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    // The system's texts end with a line break; the message is one line.
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
        wide.pop_back();
    message = wide.empty() ? "error " + std::to_string(error) : wide_to_utf8(wide);
    return false;
}

}  // namespace platform

namespace platform {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path.c_str(), wide_mode.c_str());
}

}  // namespace platform
