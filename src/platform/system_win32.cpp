#include <windows.h>

#include "platform/system.h"

namespace platform {

std::vector<std::filesystem::path> system_font_candidates() {
    return {std::filesystem::path(L"C:/Windows/Fonts/bahnschrift.ttf"),
            std::filesystem::path(L"C:/Windows/Fonts/segoeui.ttf")};
}

// [SECTION] System folder and the zip unpacker

std::filesystem::path system_folder() {
    wchar_t buffer[MAX_PATH];
    UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::filesystem::path(std::wstring(buffer, n));
}

std::filesystem::path unpack_tool_path() {
    // tar.exe has been in the system folder since Windows 10 1803.
    return system_folder() / L"tar.exe";
}

}  // namespace platform
