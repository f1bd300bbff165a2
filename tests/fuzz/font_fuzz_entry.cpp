#include "font_fuzz_entry.h"

#include <memory>
#include <vector>

#include "draw/font_check.h"

bool run_font_fuzz_input(std::span<const uint8_t> data) {
    // A block of its own: the font's end is the end of what may be read.
    std::unique_ptr<uint8_t[]> font(new uint8_t[data.size()]);
    std::copy(data.begin(), data.end(), font.get());
    stbtt_fontinfo info;
    if (!init_checked_font({font.get(), data.size()}, info)) return false;
    for (float size : {6.0f, 20.0f, 90.0f}) {
        const int side = 512;
        std::vector<uint8_t> bitmap(static_cast<size_t>(side) * side);
        stbtt_packedchar glyphs[95];
        pack_checked_font(info, size, size < 40 ? 2 : 1, bitmap.data(), side, 32, 95, glyphs);
    }
    return true;
}
