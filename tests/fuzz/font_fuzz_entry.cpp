#include "font_fuzz_entry.h"

#include <memory>
#include <vector>

#include "draw/font_check.h"

bool run_font_fuzz_input(std::span<const uint8_t> data) {
    // A block of its own: the font's end is the end of what may be read.
    std::unique_ptr<uint8_t[]> font(new uint8_t[data.size()]);
    std::copy(data.begin(), data.end(), font.get());
    stbtt_fontinfo info;
    FontCheck check;
    if (!check.init({font.get(), data.size()}, info)) return false;
    for (float size : {6.0f, 20.0f, 90.0f}) {
        const int side = 512;
        std::vector<uint8_t> bitmap(static_cast<size_t>(side) * side);
        stbtt_packedchar glyphs[95];
        pack_checked_font(info, size, size < 40 ? 2 : 1, bitmap.data(), side, 32, 95, glyphs);
        // Characters beyond ASCII, as the atlas asks for them: Latin-1, Greek, Cyrillic, CJK,
        // the replacement mark, one past the Basic Multilingual Plane.
        for (uint32_t cp : {0xE9u, 0x3A9u, 0x416u, 0x5CF6u, 0xFFFDu, 0x1F600u}) {
            if (const int glyph = check.glyph(cp)) {
                render_checked_glyph(info, glyph, size, size < 40 ? 2 : 1);
            }
        }
    }
    return true;
}
