// What the launcher takes from the system it runs on.
#pragma once

#include <filesystem>
#include <vector>

namespace platform {

// System font files to fall back on when the installation brings no font, in the order tried.
std::vector<std::filesystem::path> system_font_candidates();
// System fonts for the characters the launcher's font lacks (CJK), in the order tried.
std::vector<std::filesystem::path> fallback_font_candidates();

// [SECTION] System folder and the zip unpacker
// Windows: GetSystemDirectoryW. POSIX: the folder on PATH that holds bsdtar, empty when none.
std::filesystem::path system_folder();
// The system's unpacker for zip archives: tar.exe on Windows, bsdtar on POSIX (both libarchive's
// tar), in system_folder().
std::filesystem::path unpack_tool_path();

}  // namespace platform
