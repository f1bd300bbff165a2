// The starters' icon file, drawn at build time: the launcher's face at 64, 32 and 16 pixels.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/fs.h"
#include "support/system.h"

namespace {

using Rgba = std::array<int, 4>;

// Each byte goes through uint8_t first: where char is signed, a byte of 0x80 or more would
// otherwise be sign-extended over the higher bytes. Little-endian, so 28 00 00 00 reads as 40. The
// caller makes sure that at + 3 lies inside b.
uint32_t u32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

struct IconImage {
    int size = 0;
    const std::string* file = nullptr;
    size_t pixels = 0;  // offset of the bottom row

    Rgba at(int x, int y) const {
        // Rows are stored from the bottom up while y counts from the top: in the 64 pixel image,
        // at(0, 0) reads 63 * 64 * 4 = 16128 bytes past pixels.
        size_t p = pixels + (static_cast<size_t>(size - 1 - y) * size + x) * 4;
        auto byte = [&](size_t i) {
            return static_cast<int>(static_cast<uint8_t>((*file)[p + i]));
        };
        // The file holds blue, green, red, alpha; the order is turned here into that of Rgba.
        return {byte(2), byte(1), byte(0), byte(3)};
    }
};

TEST(StarterIcon, FaceAtThreeSizes) {
    auto file = platform::read_file(test_support::build_file(VORRIN_STARTER_ICON));
    ASSERT_TRUE(file) << VORRIN_STARTER_ICON;
    const std::string& ico = *file;
    ASSERT_GE(ico.size(), 6u);
    ASSERT_EQ(ico.substr(0, 4), std::string("\0\0\1\0", 4));
    int count = static_cast<uint8_t>(ico[4]);
    ASSERT_EQ(count, 3);

    std::optional<IconImage> full;
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        // Directory entries of 16 bytes follow the 6-byte header, so the second one starts at 22.
        size_t entry = 6 + 16 * static_cast<size_t>(i);
        int size = static_cast<uint8_t>(ico[entry]);
        uint32_t length = u32(ico, entry + 8), offset = u32(ico, entry + 12);
        ASSERT_LE(static_cast<size_t>(offset) + length, ico.size());
        // BITMAPINFOHEADER: 40 bytes, the height doubled for the mask, 32 bits per pixel.
        EXPECT_EQ(u32(ico, offset), 40u);
        EXPECT_EQ(u32(ico, offset + 8), static_cast<uint32_t>(size * 2));
        EXPECT_EQ(static_cast<uint8_t>(ico[offset + 14]), 32);
        // Header, pixels, then a mask of one bit per pixel with rows padded to 4 bytes: for size
        // 16 that is 40 + 1024 + 64 = 1128.
        EXPECT_EQ(length, 40u + size * size * 4 + size * ((size + 31) / 32) * 4);
        sizes.push_back(size);
        if (size == 64) full = IconImage{size, &ico, offset + 40};
    }
    EXPECT_EQ(sizes, (std::vector<int>{64, 32, 16}));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->at(32, 32), (Rgba{255, 200, 40, 255}));  // face
    EXPECT_EQ(full->at(32, 2), (Rgba{240, 120, 20, 255}));   // rim
    EXPECT_EQ(full->at(0, 0), (Rgba{0, 0, 0, 0}));           // outside the disc
    EXPECT_EQ(full->at(23, 25), (Rgba{60, 40, 20, 255}));    // left eye
    EXPECT_EQ(full->at(32, 48), (Rgba{60, 40, 20, 255}));    // smile
}

}  // namespace
