/*
 * Wraps std::filesystem and file streams so that file system errors come back as false or nullopt
 * instead of filesystem exceptions. Creating and removing ignore the error of the call itself and
 * look at the disk afterwards, so the answer is the state left behind, whoever caused it. An
 * atomic override can replace the free-space answer for the whole process.
 */
#include <atomic>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/fs.h"

namespace platform {

bool is_file(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool is_directory(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    if (!platform::is_file(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> read_file_prefix(const std::filesystem::path& path, size_t max_bytes) {
    if (!platform::is_file(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(max_bytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(max_bytes));
    // A file shorter than max_bytes sets eof and fail but not bad; gcount then trims the string,
    // so a 10-byte file with a limit of 4096 gives 10 bytes.
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::optional<std::filesystem::file_time_type> last_write_time(const std::filesystem::path& path) {
    std::error_code ec;
    auto t = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return t;
}

bool create_directories(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return platform::is_directory(path);
}

bool remove_file(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // symlink_status does not follow links, so a link left behind counts as present even if its
    // target is gone.
    return std::filesystem::symlink_status(path, ec).type() ==
           std::filesystem::file_type::not_found;
}

namespace {

// Negative means no override; 0 is a real answer, a full disk.
std::atomic<int64_t> g_available_for_tests{-1};

}  // namespace

void set_available_bytes_for_tests(std::optional<uint64_t> bytes) {
    g_available_for_tests = bytes ? static_cast<int64_t>(*bytes) : -1;
}

std::optional<uint64_t> available_bytes(const std::filesystem::path& path) {
    if (const int64_t fixed = g_available_for_tests.load(); fixed >= 0)
        return static_cast<uint64_t>(fixed);
    std::filesystem::path at = path;
    // For /a/b/c with only /a present this stops at /a. The root is its own parent, so
    // has_relative_path ends the walk there.
    while (!platform::exists(at) && at.has_relative_path())
        at = at.parent_path();
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(at, ec);
    if (ec || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
    return static_cast<uint64_t>(space.available);
}

}  // namespace platform
