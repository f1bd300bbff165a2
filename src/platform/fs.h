// Files and folders: the few questions the launcher asks of the file system, answered without
// throwing.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Full path of the running program; empty when the system cannot say.
std::filesystem::path own_executable_path();

bool is_file(const std::filesystem::path& path);
bool is_directory(const std::filesystem::path& path);
bool exists(const std::filesystem::path& path);

// The whole file; nullopt when it cannot be opened or read (a folder, a missing file).
std::optional<std::string> read_file(const std::filesystem::path& path);
// At most max_bytes from the start of the file; nullopt when it cannot be opened.
std::optional<std::string> read_file_prefix(const std::filesystem::path& path, size_t max_bytes);

// Last write time; nullopt when it cannot be read.
std::optional<std::filesystem::file_time_type> last_write_time(const std::filesystem::path& path);

// fopen with a native path (_wfopen on Windows); null when it cannot be opened.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

// Creates the folder and every missing parent; true when it exists afterwards.
bool create_directories(const std::filesystem::path& path);

}  // namespace platform
