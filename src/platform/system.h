// What the launcher takes from the system itself.
#pragma once

#include <filesystem>

namespace platform {

// [SECTION] System folder and the zip unpacker
// Windows: GetSystemDirectoryW. POSIX: the folder on PATH that holds bsdtar, empty when none.
std::filesystem::path system_folder();
// The system's unpacker for zip archives: tar.exe on Windows, bsdtar on POSIX (both libarchive's
// tar), in system_folder().
std::filesystem::path unpack_tool_path();

}  // namespace platform
