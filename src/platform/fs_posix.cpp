#include <cstdio>
#include <system_error>

#include "platform/fs.h"

namespace platform {

std::filesystem::path own_executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return p;
}

bool copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::string& message) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) return true;
    message = ec.message();
    return false;
}

}  // namespace platform

namespace platform {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

}  // namespace platform
