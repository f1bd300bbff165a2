// Files and folders: the few questions the launcher asks of the file system, answered without
// throwing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// Reads a whole regular file into `out`. The size is checked before anything is read, so a file
// larger than `max_bytes` costs nothing; `out` is left empty on any failure. False when the file
// cannot be read (FailureKind::System) or is larger (FailureKind::TooLarge).
bool read_file(const std::filesystem::path& path, size_t max_bytes, std::vector<uint8_t>& out);

// True when this thread's last failure says that nothing of that name exists (no such file or
// folder on the way), as opposed to something there that could not be opened or read.
bool last_failure_is_missing();

// Writes `bytes` to a new file in the same folder, flushes it to the disk and renames it over
// `path`, so a crash at any point leaves either the old file or the new one, never a mix. An
// existing file keeps its permission bits (Windows: its attributes). Through a link to a regular
// file the file it names is replaced, in its own folder, and the link stays. Anything else in
// the place of `path` (a folder, a device, a FIFO, a link to one of those or to nothing) is
// refused and left alone. False when any step failed (the temporary file is removed again and
// `path` is as it was).
bool replace_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// The bytes this process may still write on the file system that holds `path` (or, while
// `path` does not exist yet, its nearest existing parent); nullopt when the system cannot say.
std::optional<uint64_t> available_bytes(const std::filesystem::path& path);
// Tests: every disk answers `bytes` from now on; nullopt: the system answers again.
void set_available_bytes_for_tests(std::optional<uint64_t> bytes);

// Removes a file; true when no file of that name is left.
bool remove_file(const std::filesystem::path& path);

}  // namespace platform
