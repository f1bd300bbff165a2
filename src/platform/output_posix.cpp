/*
 * Opens files for binary append and sends bytes straight to descriptors 1 and 2, past stdio's
 * buffer, until all are out or a write fails.
 */
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/posix_io.h"
#include "platform/process.h"

namespace platform {

std::FILE* open_append(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "ab");
}

void write_standard_output(std::string_view bytes) {
    write_all(1, bytes.data(), bytes.size());
}

void write_standard_error(std::string_view bytes) {
    write_all(2, bytes.data(), bytes.size());
}

}  // namespace platform
