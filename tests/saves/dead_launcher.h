// What a launcher that has ended leaves in a folder, written the way docs/commit-record.md
// describes: temporaries under its process id, the list of what it made, its commit record.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/sha256.h"
#include "saves/save_writes.h"

namespace test_support {

// No system hands out a process id this high.
inline constexpr const char* kDeadPid = "2147483632";

inline std::string dead_temp(const std::string& name, int n = 0) {
    return name + "." + kDeadPid + "." + std::to_string(n) + ".tmp";
}

inline std::string made_list_name(std::string_view pid = kDeadPid) {
    return std::string(kSaveCommitRecord) + "." + std::string(pid) + kMadeListSuffix;
}

inline std::string made_list(std::initializer_list<std::string> names) {
    std::string text = "VorrinLauncher made 1\n";
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}

inline std::string sha256_hex(std::string_view bytes) {
    platform::Sha256 hash;
    platform::Sha256Digest digest{};
    EXPECT_TRUE(hash.update(bytes.data(), bytes.size()) && hash.finish(digest));
    std::string hex;
    for (uint8_t b : digest) {
        hex += "0123456789abcdef"[b >> 4];
        hex += "0123456789abcdef"[b & 15];
    }
    return hex;
}

// One file pair of a checked record: the target must hold `bytes` once it is done.
inline std::string file_line(const std::string& temp, const std::string& target,
                             std::string_view bytes) {
    return "file\t" + temp + "\t" + target + "\t" + std::to_string(bytes.size()) + "\t" +
           sha256_hex(bytes) + "\n";
}

// A record of the current format around `lines`, with its checksum.
inline std::string checked_record(const std::string& lines) {
    std::string text = "VorrinLauncher commit 2\n" + lines + "end\n";
    return text + "check\t" + sha256_hex(text) + "\n";
}

// A record of the first format (no checksum, no digests).
inline std::string first_format_record(const std::string& lines) {
    return "VorrinLauncher commit 1\n" + lines + "end\n";
}

}  // namespace test_support
