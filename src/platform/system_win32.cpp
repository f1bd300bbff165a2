#include <windows.h>

#include <string>

#include "platform/system.h"

namespace platform {

std::vector<std::filesystem::path> system_font_candidates() {
    return {std::filesystem::path(L"C:/Windows/Fonts/bahnschrift.ttf"),
            std::filesystem::path(L"C:/Windows/Fonts/segoeui.ttf")};
}

std::vector<std::filesystem::path> fallback_font_candidates() {
    // Chinese (simplified, then traditional), Japanese and Korean UI fonts of Windows 10 and
    // 11, then the older SimSun; a collection's first font is the one used.
    return {std::filesystem::path(L"C:/Windows/Fonts/msyh.ttc"),
            std::filesystem::path(L"C:/Windows/Fonts/msjh.ttc"),
            std::filesystem::path(L"C:/Windows/Fonts/meiryo.ttc"),
            std::filesystem::path(L"C:/Windows/Fonts/malgun.ttf"),
            std::filesystem::path(L"C:/Windows/Fonts/simsun.ttc")};
}

// [SECTION] System folder and the zip unpacker

std::filesystem::path system_folder() {
    // Answers the size it needs, with the terminating zero, when the buffer is too small.
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        UINT n = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(n);
    }
    return {};
}

std::filesystem::path unpack_tool_path() {
    // tar.exe has been in the system folder since Windows 10 1803.
    return system_folder() / L"tar.exe";
}

}  // namespace platform
