// Single files with Windows' meaning on every platform: write times in FILETIME units and a
// copy that replaces its target and keeps the write time, as CopyFileW does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// 100-nanosecond units from 1 January 1601 (UTC) to 1 January 1970.
inline constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ULL;
inline constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ULL;

struct FileInfo {
    bool is_regular = false;
    bool is_directory = false;
    uint64_t size = 0;        // regular files only
    uint64_t write_time = 0;  // last write, 100-nanosecond units since 1601 (UTC)
};

// Follows symbolic links; nullopt when the item is missing or cannot be read.
std::optional<FileInfo> file_info(const std::filesystem::path& path);

// Copies the regular file `from` over `to` (created, or replaced when it is a file), keeping the
// last write time. False when anything failed, and when both name the same file: copying a file
// onto itself would empty it. On failure *message, when given, gets the system's one-line text.
bool copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::string* message = nullptr);

// Called on the copying thread after every file copy_file_replacing copied, with its size (the
// save work counts its progress there). Null: none.
using FileCopiedHook = void (*)(uint64_t bytes);
void set_file_copied_hook(FileCopiedHook hook);

}  // namespace platform
