// Main programs of a game dump for the tests: the ELF64 header and program headers that the
// launcher reads the game's version from.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// File sizes of the first loadable segment by which the launcher knows versions 1.0.4 and 1.0.0.
inline constexpr uint64_t kVersion104Size = 39244368;
inline constexpr uint64_t kVersion100Size = 39642784;

// An ELF64 header with `count` program headers at `table`, followed by those headers; each
// header is {type, file size}.
inline std::string elf_image(std::vector<std::pair<uint32_t, uint64_t>> headers,
                             uint64_t table = 64, int count = -1) {
    std::string bytes(64, '\0');
    std::memcpy(bytes.data(),
                "\x7f"
                "ELF\x02\x01\x01",
                7);
    auto put = [&](size_t at, uint64_t v, int n) {
        if (bytes.size() < at + n) bytes.resize(at + n, '\0');
        for (int i = 0; i < n; ++i)
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(32, table, 8);
    put(56, count < 0 ? headers.size() : static_cast<uint64_t>(count), 2);
    for (size_t i = 0; i < headers.size(); ++i) {
        put(table + i * 56, headers[i].first, 4);
        put(table + i * 56 + 32, headers[i].second, 8);
        put(table + i * 56 + 55, 0, 1);
    }
    return bytes;
}

}  // namespace test_support
