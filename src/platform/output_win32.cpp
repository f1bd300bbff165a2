/*
 * Opens files for binary append and sends bytes to the standard handles through WriteFile, past
 * stdio's buffer.
 */
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/process.h"

namespace platform {

namespace {

void write_all(HANDLE out, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile counts in a DWORD, so a longer view goes in pieces of at most 256 MiB.
        DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        // Zero bytes written also ends the loop, which would otherwise repeat on the same bytes.
        if (!WriteFile(out, bytes.data(), chunk, &written, nullptr) || written == 0) return;
        bytes.remove_prefix(written);
    }
}

}  // namespace

std::FILE* open_append(const std::filesystem::path& path) {
    return _wfopen(path.c_str(), L"ab");
}

void write_standard_output(std::string_view bytes) {
    write_all(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void write_standard_error(std::string_view bytes) {
    write_all(GetStdHandle(STD_ERROR_HANDLE), bytes);
}

}  // namespace platform
