#include <windows.h>

#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/files_hook.h"
#include "platform/long_path_win32.h"
#include "platform/text.h"

namespace platform {

std::optional<FileInfo> file_info(const std::filesystem::path& path) {
    // GetFileAttributesExW describes a link itself; the file it names is what counts here.
    HANDLE h = CreateFileW(win32_path(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION data;
    BOOL got = GetFileInformationByHandle(h, &data);
    CloseHandle(h);
    if (!got) return std::nullopt;
    FileInfo info;
    info.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.is_regular = !info.is_directory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    if (info.is_regular) {
        info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    info.write_time = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                      data.ftLastWriteTime.dwLowDateTime;
    return info;
}

namespace {

// The system's text for an error, on one line.
std::string error_text(DWORD error) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = n && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
        wide.pop_back();
    return wide.empty() ? "error " + std::to_string(error) : wide_to_utf8(wide);
}

DWORD CALLBACK note_size(LARGE_INTEGER total, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                         DWORD, HANDLE, HANDLE, LPVOID data) {
    *static_cast<uint64_t*>(data) = static_cast<uint64_t>(total.QuadPart);
    return PROGRESS_CONTINUE;
}

}  // namespace

bool copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::string* message) {
    std::error_code ec;
    // Through the form that reaches a file named like a device (CON, aux.txt), not the device.
    if (std::filesystem::equivalent(std::filesystem::path(win32_path(from)),
                                    std::filesystem::path(win32_path(to)), ec)) {
        if (message) *message = "the source and the target are the same file";
        return false;
    }
    // As CopyFileW (the target replaced, the write time kept); the progress routine gives
    // the size for the save work's count without asking the file system again.
    uint64_t size = 0;
    if (CopyFileExW(win32_path(from).c_str(), win32_path(to).c_str(), note_size, &size, nullptr,
                    0)) {
        note_file_copied(size);
        return true;
    }
    if (message) *message = error_text(GetLastError());
    return false;
}

}  // namespace platform
