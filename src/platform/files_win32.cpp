#include <windows.h>

#include <system_error>

#include "platform/files.h"

namespace platform {

std::optional<FileInfo> file_info(const std::filesystem::path& path) {
    // GetFileAttributesExW describes a link itself; the file it names is what counts here.
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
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

bool copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    if (std::filesystem::equivalent(from, to, ec)) return false;
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

}  // namespace platform
