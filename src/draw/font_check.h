// Whether a font file can be handed to stb_truetype. stb trusts what a font says about itself:
// a damaged table directory, cmap, loca, glyph or CFF index makes it read outside the file
// (or stop on an assertion). This check reads, with bounds, everything stb will read for the
// launcher's use: the first font of the file, the printable ASCII glyphs, their metrics, their
// outlines, packed into an atlas.
#pragma once

#include <stb_truetype.h>

#include <cstdint>
#include <span>

// True when `data` holds a font stb can read safely; `info` is then set up on it (it points
// into `data`, which must stay where it is).
bool init_checked_font(std::span<const uint8_t> data, stbtt_fontinfo& info);

// Packs `count` glyphs from `first` at this pixel size into a side x side coverage bitmap,
// with the font set up by init_checked_font (stb's own packing call would set the font up
// again, without the check's corrections). False when they do not fit.
bool pack_checked_font(const stbtt_fontinfo& info, float pixel_size, int oversampling,
                       uint8_t* bitmap, int side, int first, int count, stbtt_packedchar* out);
