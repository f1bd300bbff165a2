// Whether a font file can be handed to stb_truetype. stb trusts what a font says about itself:
// a damaged table directory, cmap, loca, glyph or CFF index makes it read outside the file
// (or stop on an assertion). This check reads, with bounds, everything stb will read for the
// launcher's use: the first font of the file, the printable ASCII glyphs, their metrics, their
// outlines, packed into an atlas; and every further glyph, checked the same way when it is
// first asked for.
#pragma once

#include <stb_truetype.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// True when `data` holds a font stb can read safely; `info` is then set up on it (it points
// into `data`, which must stay where it is).
bool init_checked_font(std::span<const uint8_t> data, stbtt_fontinfo& info);

// Packs `count` glyphs from `first` at this pixel size into a side x side coverage bitmap,
// with the font set up by init_checked_font (stb's own packing call would set the font up
// again, without the check's corrections). False when they do not fit.
bool pack_checked_font(const stbtt_fontinfo& info, float pixel_size, int oversampling,
                       uint8_t* bitmap, int side, int first, int count, stbtt_packedchar* out);

struct FontCheckData;

// A font that passed the check, with what the check learnt kept for glyphs asked for later.
class FontCheck {
  public:
    FontCheck();
    ~FontCheck();
    FontCheck(FontCheck&&) noexcept;
    FontCheck& operator=(FontCheck&&) noexcept;

    // init_checked_font, keeping the check's tables (they point into `data`, as `info` does).
    bool init(std::span<const uint8_t> data, stbtt_fontinfo& info);
    // The glyph of the code point once everything stb reads for it (the cmap entry, the
    // metrics, the outline) lies inside the font; 0 when the font has none or it is damaged.
    int glyph(uint32_t codepoint);

  private:
    std::unique_ptr<FontCheckData> d_;
};

// One glyph rendered as stb's packer renders it (the oversampling's prefilter included):
// `width` x `height` coverage bytes, and the glyph's box and advance in output pixels
// relative to the pen (x0 ... y1 of `placed` are left 0 for the caller).
struct RenderedGlyph {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
    stbtt_packedchar placed{};
};
// The same box and advance without the coverage (cheap: no outline is drawn).
RenderedGlyph measure_checked_glyph(const stbtt_fontinfo& info, int glyph, float pixel_size,
                                    int oversampling);
// For a glyph that FontCheck::glyph returned (or glyph 0 of a checked font).
RenderedGlyph render_checked_glyph(const stbtt_fontinfo& info, int glyph, float pixel_size,
                                   int oversampling);

// The packer of one atlas page: the first glyphs are packed with stb's own calls, and the
// skyline it leaves takes the boxes of glyphs added later.
class GlyphPacker {
  public:
    explicit GlyphPacker(int side);
    ~GlyphPacker();
    GlyphPacker(const GlyphPacker&) = delete;
    GlyphPacker& operator=(const GlyphPacker&) = delete;

    // pack_checked_font into `bitmap` (side x side), keeping the packer's state.
    bool pack_range(const stbtt_fontinfo& info, float pixel_size, int oversampling, uint8_t* bitmap,
                    int first, int count, stbtt_packedchar* out);
    // Room for a box of w x h with the packer's padding; its top-left corner, false when the
    // page has none left.
    bool place(int w, int h, int& x, int& y);

  private:
    struct State;
    std::unique_ptr<State> s_;
};
