// The container that Pimlet.sav and Player.sav share: a 32-byte header (magic at 0, declared
// data length at 8), then a section index of little-endian (key, value) pairs from offset 32.
// A section's data begins at its value plus 4. Parsers take the file's bytes; every offset and
// length read from them is checked before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

inline constexpr uint32_t kSaveContainerMagic = 0x01020304;
inline constexpr size_t kSectionIndexOffset = 32;
inline constexpr size_t kSectionIndexEntry = 8;

// Save files are read whole; anything larger is not a save this launcher edits.
inline constexpr size_t kMaxSaveFileBytes = size_t{256} << 20;

struct SectionLocation {
    size_t offset = 0;     // first byte of the section's data
    size_t index_end = 0;  // end of the index entry that named it
};

std::optional<SectionLocation> locate_section(std::span<const uint8_t> file, uint32_t key);

// Offset of the section's data, or nothing when the section is missing.
std::optional<size_t> find_section(std::span<const uint8_t> file, uint32_t key);

// True when `size` bytes from `offset` lie inside the file.
inline bool fits_in(std::span<const uint8_t> file, size_t offset, size_t size) {
    return offset <= file.size() && size <= file.size() - offset;
}

// Little-endian 32-bit values; the caller has checked that the four bytes lie inside.
inline uint32_t read_u32le(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

inline void write_u32le(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Pimlet.sav or Player.sav of a save folder, read whole (nothing read when over the limit).
bool read_save_file(const std::filesystem::path& path, std::vector<uint8_t>& out);
