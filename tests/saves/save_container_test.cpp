#include "saves/save_container.h"

#include <gtest/gtest.h>

#include "save_fixtures.h"

namespace {

using fixtures::Bytes;
using fixtures::set_u32;

constexpr uint32_t kA = 0xAAAA0001;
constexpr uint32_t kB = 0xBBBB0002;

fixtures::Container two_sections() {
    fixtures::Container c;
    c.sections = {{kA, fixtures::pattern(1, 16)}, {kB, fixtures::pattern(2, 8)}};
    return c;
}

TEST(FindSection, IndexRules) {
    const fixtures::Container base = two_sections();
    const Bytes good = base.build();
    const size_t a_at = base.data_offset(kA);
    const size_t b_at = base.data_offset(kB);
    const size_t b_entry = base.index_entry_offset(kB);
    struct Row {
        const char* what;
        Bytes file;
        uint32_t key;
        std::optional<size_t> expected;
    };
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    const Row rows[] = {
        {"first section", good, kA, a_at},
        {"second section", good, kB, b_at},
        {"unknown key", good, 0xCCCC0003, std::nullopt},
        {"shorter than the header", Bytes(good.begin(), good.begin() + 31), kA, std::nullopt},
        {"wrong magic", with([](Bytes& b) { b[0] ^= 1; }), kA, std::nullopt},
        {"declared length under 40", with([](Bytes& b) { set_u32(b, 8, 39); }), kA, std::nullopt},
        // 40 holds exactly the first entry.
        {"declared length 40, first entry", with([](Bytes& b) { set_u32(b, 8, 40); }), kA, a_at},
        {"declared length 40, second entry", with([](Bytes& b) { set_u32(b, 8, 40); }), kB,
         std::nullopt},
        // Four bytes short of the second entry's end: that entry is not read.
        {"entry across the declared end",
         with([&](Bytes& b) { set_u32(b, 8, static_cast<uint32_t>(b_entry + 4)); }), kB,
         std::nullopt},
        {"declared length past the file", with([](Bytes& b) { set_u32(b, 8, 0xFFFFFFF0); }), kB,
         b_at},
        {"data offset at the very end",
         with([&](Bytes& b) { set_u32(b, b_entry + 4, static_cast<uint32_t>(b.size() - 4)); }), kB,
         good.size()},
        {"data offset past the end",
         with([&](Bytes& b) { set_u32(b, b_entry + 4, static_cast<uint32_t>(b.size() - 3)); }), kB,
         std::nullopt},
        {"value that would wrap", with([&](Bytes& b) { set_u32(b, b_entry + 4, 0xFFFFFFFE); }), kB,
         std::nullopt},
        // The first entry with the key wins, even when a later one would be usable.
        {"duplicate key, first broken", with([&](Bytes& b) {
             set_u32(b, 32, kB);
             set_u32(b, 36, 0xFFFFFF00);
         }),
         kB, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(find_section(row.file, row.key), row.expected);
    }
}

TEST(FindSection, IndexRunningToTheEndOfTheFile) {
    // No data at all behind the index: the scan stops at the last whole entry.
    Bytes file(48, 0);
    set_u32(file, 0, kSaveContainerMagic);
    set_u32(file, 8, 48);
    set_u32(file, 32, kA);
    set_u32(file, 36, 44);  // data at 48: the end of the file, an empty section
    set_u32(file, 40, kB);
    set_u32(file, 44, 100);
    EXPECT_EQ(find_section(file, kA), 48u);
    EXPECT_EQ(find_section(file, kB), std::nullopt);
    // A trailing half entry is not read, whatever its bytes.
    file.resize(52, 0);
    set_u32(file, 48, 0xDDDD0004);
    set_u32(file, 8, 52);
    EXPECT_EQ(find_section(file, 0xDDDD0004), std::nullopt);
}

}  // namespace
