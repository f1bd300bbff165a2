// Files and folders: the few questions the launcher asks of the file system, answered without
// throwing.
#pragma once

#include <filesystem>

namespace platform {

// Full path of the running program; empty when the system cannot say.
std::filesystem::path own_executable_path();

bool is_file(const std::filesystem::path& path);
bool is_directory(const std::filesystem::path& path);
bool exists(const std::filesystem::path& path);

// Creates the folder and every missing parent; true when it exists afterwards.
bool create_directories(const std::filesystem::path& path);

}  // namespace platform
