#include <system_error>

#include "platform/fs.h"

namespace platform {

std::filesystem::path own_executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return p;
}

}  // namespace platform
