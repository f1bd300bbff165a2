#include "saves/save_container.h"

#include <algorithm>

#include "platform/fs.h"

std::optional<SectionLocation> locate_section(std::span<const uint8_t> file, uint32_t key) {
    if (file.size() < kSectionIndexOffset || read_u32le(file, 0) != kSaveContainerMagic) {
        return std::nullopt;
    }
    // A declared length past the end of the file counts only as far as the file goes.
    size_t limit = std::min<size_t>(read_u32le(file, 8), file.size());
    if (limit < kSectionIndexOffset + kSectionIndexEntry) return std::nullopt;
    for (size_t entry = kSectionIndexOffset; entry + kSectionIndexEntry <= limit;
         entry += kSectionIndexEntry) {
        if (read_u32le(file, entry) != key) continue;
        // 64-bit sum: a value near 2^32 must not wrap round to a small offset.
        uint64_t offset = uint64_t{read_u32le(file, entry + 4)} + 4;
        if (offset > file.size()) return std::nullopt;
        return SectionLocation{static_cast<size_t>(offset), entry + kSectionIndexEntry};
    }
    return std::nullopt;
}

std::optional<size_t> find_section(std::span<const uint8_t> file, uint32_t key) {
    auto found = locate_section(file, key);
    if (!found) return std::nullopt;
    return found->offset;
}

bool read_save_file(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    return platform::read_file(path, kMaxSaveFileBytes, out);
}
