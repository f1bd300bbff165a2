// Stands in for the system's tar.exe where there is none (Wine's system folder has no tar.exe):
// "tar -xf ARCHIVE" unpacks the zip archive ARCHIVE into the current folder as Windows' tar.exe
// (bsdtar) does: folders made as needed, files written over, what else is there kept, members
// that would land outside the folder refused; exit 0 when every member was unpacked, 1 when one
// was not (the message on standard error), 2 for a command line it does not take. It reads
// stored members only, which is what the tests' archives hold; anything else is an error.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "../install/zip_maker.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "scenario.h"

namespace {

namespace fs = std::filesystem;

uint32_t get(std::string_view bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

int fail(const std::string& text) {
    fakes::err("tar: " + text + "\n");
    return 1;
}

// A member name that stays inside the folder: relative, no drive, no "..".
bool stays_inside(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

int unpack(const std::string& bytes) {
    // The end of the central directory: its signature within the last 64 KiB and 22 bytes.
    if (bytes.size() < 22) return fail("Error opening archive: Unrecognized archive format");
    size_t eocd = std::string::npos;
    const size_t lowest = bytes.size() > 65557 ? bytes.size() - 65557 : 0;
    for (size_t at = bytes.size() - 22;; --at) {
        if (get(bytes, at, 4) == 0x06054b50) {
            eocd = at;
            break;
        }
        if (at == lowest) break;
    }
    if (eocd == std::string::npos)
        return fail("Error opening archive: Unrecognized archive format");
    const uint32_t count = get(bytes, eocd + 10, 2);
    size_t at = get(bytes, eocd + 16, 4);
    int status = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 46 > bytes.size() || get(bytes, at, 4) != 0x02014b50)
            return fail("Damaged zip archive: bad central directory");
        const uint32_t method = get(bytes, at + 10, 2);
        const uint32_t crc = get(bytes, at + 16, 4);
        const size_t packed = get(bytes, at + 20, 4);
        const size_t name_size = get(bytes, at + 28, 2);
        const size_t extra_size = get(bytes, at + 30, 2);
        const size_t comment_size = get(bytes, at + 32, 2);
        const size_t local = get(bytes, at + 42, 4);
        if (at + 46 + name_size > bytes.size()) return fail("Damaged zip archive: bad name");
        const std::string name = bytes.substr(at + 46, name_size);
        at += 46 + name_size + extra_size + comment_size;

        if (!stays_inside(name)) {
            status = fail(name + ": Path contains '..' or is absolute");
            continue;
        }
        const fs::path target = platform::utf8_to_path(name);
        std::error_code ec;
        if (name.back() == '/' || name.back() == '\\') {
            fs::create_directories(target, ec);
            if (ec) status = fail(name + ": Can't create directory");
            continue;
        }
        if (method != 0) {
            status = fail(name + ": Unsupported ZIP compression method (" + std::to_string(method) +
                          ")");
            continue;
        }
        if (local + 30 > bytes.size() || get(bytes, local, 4) != 0x04034b50)
            return fail(name + ": Damaged zip archive: bad local header");
        const size_t data = local + 30 + get(bytes, local + 26, 2) + get(bytes, local + 28, 2);
        if (data + packed > bytes.size()) return fail(name + ": Truncated zip archive");
        const std::string content = bytes.substr(data, packed);
        if (zip_crc32(content) != crc) {
            status = fail(name + ": ZIP bad CRC");
            continue;
        }
        if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) status = fail(name + ": Can't create '" + name + "'");
    }
    return status;
}

}  // namespace

int main() {
    std::vector<std::string> args = platform::own_arguments();
    if (args.size() != 3 || args[1] != "-xf") {
        fakes::err("usage: tar -xf ARCHIVE (this stand-in takes nothing else)\n");
        return 2;
    }
    auto bytes = platform::read_file(platform::utf8_to_path(args[2]));
    if (!bytes) return fail("Error opening archive: Failed to open '" + args[2] + "'");
    return unpack(*bytes);
}
