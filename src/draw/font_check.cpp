// The translation unit with stb_truetype's implementation: the check below uses stb's own CFF
// readers on buffers of the table's real size, and stb's assertions must never end the
// launcher over a damaged font (each one guards a read this check has already made safe).
#include "draw/font_check.h"

#include <stb_rect_pack.h>  // the packer of stb_impl.cpp, as before

#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr uint32_t kFirstCodepoint = 32;
constexpr uint32_t kLastCodepoint = 126;
constexpr int kMaxComponentDepth = 8;
// A glyph box taller or wider than the largest atlas is never rendered.
constexpr int kMaxGlyphSide = 4096;

// Reads that fail instead of leaving the data.
struct Bytes {
    std::span<const uint8_t> d;
    bool has(uint64_t at, uint64_t n) const { return at <= d.size() && n <= d.size() - at; }
    bool u8(uint64_t at, uint32_t& v) const {
        if (!has(at, 1)) return false;
        v = d[at];
        return true;
    }
    bool u16(uint64_t at, uint32_t& v) const {
        if (!has(at, 2)) return false;
        v = (uint32_t{d[at]} << 8) | d[at + 1];
        return true;
    }
    bool s16(uint64_t at, int32_t& v) const {
        uint32_t u = 0;
        if (!u16(at, u)) return false;
        v = static_cast<int16_t>(u);
        return true;
    }
    bool u32(uint64_t at, uint32_t& v) const {
        if (!has(at, 4)) return false;
        v = (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) |
            d[at + 3];
        return true;
    }
};

struct Table {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool found = false;
};

struct Checked {
    Bytes b;
    Table cmap, head, hhea, hmtx, maxp, loca, glyf, cff;
    uint32_t num_glyphs = 0;
    uint32_t loca_format = 0;
    uint32_t num_hmetrics = 0;
    uint32_t index_map = 0;
    uint32_t charstring_count = 0;  // CFF fonts
    std::set<uint32_t> glyphs_done;
};

// stb takes the first record with a tag; every record must lie inside the file.
bool read_directory(Checked& f, uint32_t fontstart) {
    uint32_t count = 0;
    if (!f.b.u16(uint64_t{fontstart} + 4, count) || count == 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t record = uint64_t{fontstart} + 12 + 16 * uint64_t{i};
        uint32_t offset = 0;
        uint32_t length = 0;
        if (!f.b.has(record, 16) || !f.b.u32(record + 8, offset) || !f.b.u32(record + 12, length) ||
            !f.b.has(offset, length)) {
            return false;
        }
        const char* tag = reinterpret_cast<const char*>(f.b.d.data() + record);
        auto take = [&](const char* name, Table& t) {
            if (!t.found && std::memcmp(tag, name, 4) == 0) t = {offset, length, true};
        };
        take("cmap", f.cmap);
        take("head", f.head);
        take("hhea", f.hhea);
        take("hmtx", f.hmtx);
        take("maxp", f.maxp);
        take("loca", f.loca);
        take("glyf", f.glyf);
        take("CFF ", f.cff);
    }
    return true;
}

// stb's choice of cmap subtable, made the same way: the last Unicode one wins.
bool choose_index_map(Checked& f) {
    uint32_t tables = 0;
    if (f.cmap.length < 4 || !f.b.u16(f.cmap.offset + 2, tables)) return false;
    if (4 + 8 * uint64_t{tables} > f.cmap.length) return false;
    for (uint32_t i = 0; i < tables; ++i) {
        const uint64_t record = f.cmap.offset + 4 + 8 * uint64_t{i};
        uint32_t platform = 0, encoding = 0, offset = 0;
        f.b.u16(record, platform);
        f.b.u16(record + 2, encoding);
        f.b.u32(record + 4, offset);
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) {
            const uint64_t at = f.cmap.offset + offset;
            if (at > 0xFFFFFFFFu || !f.b.has(at, 2)) return false;
            f.index_map = static_cast<uint32_t>(at);
        }
    }
    if (f.index_map == 0) return false;
    uint32_t format = 0;
    f.b.u16(f.index_map, format);
    return format == 0 || format == 2 || format == 4 || format == 6 || format == 12 || format == 13;
}

// stbtt_FindGlyphIndex, step by step, with every read checked; nullopt where stb would read
// outside the file.
std::optional<uint32_t> glyph_for(const Checked& f, uint32_t cp) {
    const Bytes& b = f.b;
    const uint32_t im = f.index_map;
    uint32_t format = 0;
    if (!b.u16(im, format)) return std::nullopt;
    if (format == 0) {
        uint32_t bytes = 0;
        if (!b.u16(uint64_t{im} + 2, bytes)) return std::nullopt;
        if (static_cast<int32_t>(cp) < static_cast<int32_t>(bytes) - 6) {
            uint32_t g = 0;
            if (!b.u8(uint64_t{im} + 6 + cp, g)) return std::nullopt;
            return g;
        }
        return 0u;
    }
    if (format == 6) {
        uint32_t first = 0, count = 0;
        if (!b.u16(uint64_t{im} + 6, first) || !b.u16(uint64_t{im} + 8, count)) return std::nullopt;
        if (cp >= first && cp < first + count) {
            uint32_t g = 0;
            if (!b.u16(uint64_t{im} + 10 + uint64_t{cp - first} * 2, g)) return std::nullopt;
            return g;
        }
        return 0u;
    }
    if (format == 2) return 0u;
    if (format == 4) {
        if (cp > 0xFFFF) return 0u;  // as stb: the format holds no more
        uint32_t v = 0;
        if (!b.u16(uint64_t{im} + 6, v)) return std::nullopt;
        const uint16_t segcount = static_cast<uint16_t>(v >> 1);
        if (!b.u16(uint64_t{im} + 8, v)) return std::nullopt;
        uint16_t search_range = static_cast<uint16_t>(v >> 1);
        if (!b.u16(uint64_t{im} + 10, v)) return std::nullopt;
        uint16_t entry_selector = static_cast<uint16_t>(v);
        if (!b.u16(uint64_t{im} + 12, v)) return std::nullopt;
        const uint16_t range_shift = static_cast<uint16_t>(v >> 1);
        // 32-bit arithmetic, as stb does it.
        const uint32_t end_count = im + 14;
        uint32_t search = end_count;
        if (!b.u16(uint32_t(search + range_shift * 2), v)) return std::nullopt;
        if (cp >= v) search += range_shift * 2;
        search -= 2;
        while (entry_selector) {
            search_range >>= 1;
            if (!b.u16(uint32_t(search + search_range * 2), v)) return std::nullopt;
            if (cp > v) search += search_range * 2;
            --entry_selector;
        }
        search += 2;
        const uint16_t item = static_cast<uint16_t>((search - end_count) >> 1);
        uint32_t start = 0, last = 0, offset = 0;
        if (!b.u16(uint32_t(im + 14 + segcount * 2 + 2 + 2 * item), start) ||
            !b.u16(uint32_t(end_count + 2 * item), last)) {
            return std::nullopt;
        }
        if (cp < start || cp > last) return 0u;
        if (!b.u16(uint32_t(im + 14 + segcount * 6 + 2 + 2 * item), offset)) return std::nullopt;
        if (offset == 0) {
            int32_t delta = 0;
            if (!b.s16(uint32_t(im + 14 + segcount * 4 + 2 + 2 * item), delta)) return std::nullopt;
            return static_cast<uint16_t>(cp + delta);
        }
        uint32_t g = 0;
        if (!b.u16(uint32_t(offset + (cp - start) * 2 + im + 14 + segcount * 6 + 2 + 2 * item), g))
            return std::nullopt;
        return g;
    }
    // 12 and 13
    uint32_t groups = 0;
    if (!b.u32(uint64_t{im} + 12, groups)) return std::nullopt;
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(groups);
    while (low < high) {
        const int32_t mid = low + ((high - low) >> 1);
        const uint32_t at = uint32_t(im + 16 + static_cast<uint32_t>(mid) * 12);
        uint32_t start_char = 0, end_char = 0, start_glyph = 0;
        if (!b.u32(at, start_char) || !b.u32(uint32_t(at + 4), end_char)) return std::nullopt;
        if (cp < start_char) {
            high = mid;
        } else if (cp > end_char) {
            low = mid + 1;
        } else {
            if (!b.u32(uint32_t(at + 8), start_glyph)) return std::nullopt;
            return format == 12 ? start_glyph + cp - start_char : start_glyph;
        }
    }
    return 0u;
}

// stb's horizontal metrics of one glyph: a long record, or the last one and a side bearing.
bool metrics_inside(const Checked& f, uint32_t g) {
    const uint64_t n = f.num_hmetrics;
    if (n == 0) return false;
    if (g < n) return 4 * uint64_t{g} + 4 <= f.hmtx.length;
    return 4 * n <= f.hmtx.length && 4 * n + 2 * (uint64_t{g} - n) + 2 <= f.hmtx.length;
}

// Where a TrueType glyph's bytes lie: stb reads loca at g and g + 1.
bool glyph_range(const Checked& f, uint32_t g, uint64_t& begin, uint64_t& end) {
    uint64_t first = 0, second = 0;
    uint32_t v = 0;
    if (f.loca_format == 0) {
        if (4 + 2 * uint64_t{g} > f.loca.length) return false;
        f.b.u16(f.loca.offset + 2 * uint64_t{g}, v);
        first = 2 * uint64_t{v};
        f.b.u16(f.loca.offset + 2 * uint64_t{g} + 2, v);
        second = 2 * uint64_t{v};
    } else {
        if (8 + 4 * uint64_t{g} > f.loca.length) return false;
        f.b.u32(f.loca.offset + 4 * uint64_t{g}, v);
        first = v;
        f.b.u32(f.loca.offset + 4 * uint64_t{g} + 4, v);
        second = v;
    }
    if (first > second || second > f.glyf.length) return false;
    begin = f.glyf.offset + first;
    end = f.glyf.offset + second;
    return true;
}

// Everything stb's outline reader takes from the glyph lies between its loca entries; a
// compound glyph's parts are checked too, to a limited depth (a glyph that contains itself
// would recurse for ever).
bool glyph_inside(Checked& f, uint32_t g, int depth) {
    if (g >= f.num_glyphs || depth > kMaxComponentDepth || !metrics_inside(f, g)) return false;
    if (f.glyphs_done.count(g)) return true;
    uint64_t begin = 0, end = 0;
    if (!glyph_range(f, g, begin, end)) return false;
    if (begin == end) {
        f.glyphs_done.insert(g);
        return true;  // an empty glyph (a space)
    }
    if (end - begin < 10) return false;
    const Bytes& b = f.b;
    int32_t contours = 0;
    b.s16(begin, contours);
    int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    b.s16(begin + 2, x_min);
    b.s16(begin + 4, y_min);
    b.s16(begin + 6, x_max);
    b.s16(begin + 8, y_max);
    if (x_min > x_max || y_min > y_max) return false;  // a box inside out
    if (contours > 0) {
        const uint64_t ends = begin + 10;
        if (ends + 2 * uint64_t(contours) + 2 > end) return false;
        int64_t previous = -1;
        int64_t before_last = -1;
        for (int32_t i = 0; i < contours; ++i) {
            uint32_t e = 0;
            b.u16(ends + 2 * uint64_t(i), e);
            if (int64_t{e} <= previous) return false;
            before_last = previous;
            previous = e;
        }
        const uint64_t points = static_cast<uint64_t>(previous) + 1;
        const bool lone_last_point = previous - before_last == 1;
        uint32_t instructions = 0;
        b.u16(ends + 2 * uint64_t(contours), instructions);
        uint64_t p = ends + 2 * uint64_t(contours) + 2 + instructions;
        if (p > end) return false;
        uint64_t coordinate_bytes = 0;
        for (uint64_t done = 0; done < points;) {
            if (p >= end) return false;
            const uint8_t flag = b.d[p++];
            uint64_t times = 1;
            if (flag & 8) {
                if (p >= end) return false;
                times += b.d[p++];
            }
            times = std::min(times, points - done);
            uint64_t each = ((flag & 2)    ? 1
                             : (flag & 16) ? 0
                                           : 2) +
                            ((flag & 4)    ? 1
                             : (flag & 32) ? 0
                                           : 2);
            coordinate_bytes += times * each;
            done += times;
            // stb starts a contour whose first point is off the curve by reading the point
            // after it: for a last contour of that one point, past its own vertex array.
            if (done == points && lone_last_point && !(flag & 1)) return false;
        }
        if (p + coordinate_bytes > end) return false;
    } else if (contours < 0) {
        uint64_t p = begin + 10;
        for (;;) {
            uint32_t flags = 0, part = 0;
            if (p + 4 > end) return false;
            b.u16(p, flags);
            b.u16(p + 2, part);
            p += 4 + ((flags & 1) ? 4 : 2);
            if (flags & 8) {
                p += 2;
            } else if (flags & 0x40) {
                p += 4;
            } else if (flags & 0x80) {
                p += 8;
            }
            if (p > end || !glyph_inside(f, part, depth + 1)) return false;
            if (!(flags & 0x20)) break;
        }
    }
    f.glyphs_done.insert(g);
    return true;
}

// A CFF INDEX as stb reads it, inside a buffer of the table's real size.
bool index_inside(stbtt__buf& b, uint32_t* count_out = nullptr) {
    if (b.cursor + 2 > b.size) return false;
    const int start = b.cursor;
    const uint32_t count = stbtt__buf_get16(&b);
    if (count_out) *count_out = count;
    if (count == 0) return true;
    if (b.cursor + 1 > b.size) return false;
    const int offsize = stbtt__buf_get8(&b);
    if (offsize < 1 || offsize > 4) return false;
    const int64_t offsets = int64_t{offsize} * (int64_t{count} + 1);
    if (b.cursor + offsets > b.size) return false;
    const int data_start = b.cursor + static_cast<int>(offsets) - 1;  // offsets count from 1
    for (uint32_t i = 0; i <= count; ++i) {
        const uint32_t offset = stbtt__buf_get(&b, offsize);
        if (offset < 1 || int64_t{data_start} + offset > b.size) return false;
    }
    b.cursor = start;
    stbtt__buf_get16(&b);
    stbtt__buf_get8(&b);
    stbtt__buf_skip(&b, offsize * static_cast<int>(count));
    stbtt__buf_skip(&b, static_cast<int>(stbtt__buf_get(&b, offsize)) - 1);
    return b.cursor <= b.size;
}

// A DICT stb will scan: operands it can read (stb stops on the bytes 31 and 255).
bool dict_inside(stbtt__buf dict) {
    stbtt__buf_seek(&dict, 0);
    while (dict.cursor < dict.size) {
        const int b0 = stbtt__buf_peek8(&dict);
        if (b0 == 31 || b0 == 255) return false;
        if (b0 >= 28) {
            stbtt__cff_skip_operand(&dict);
        } else {
            stbtt__buf_get8(&dict);
            if (b0 == 12) stbtt__buf_get8(&dict);
        }
    }
    return true;
}

// stb's Private DICT and local Subrs of a (font) DICT.
bool subrs_inside(stbtt__buf cff, stbtt__buf fontdict) {
    uint32_t private_loc[2] = {0, 0};
    stbtt__dict_get_ints(&fontdict, 18, 2, private_loc);
    if (!private_loc[1] || !private_loc[0]) return true;
    if (uint64_t{private_loc[0]} + private_loc[1] > static_cast<uint64_t>(cff.size)) return false;
    stbtt__buf pdict =
        stbtt__buf_range(&cff, static_cast<int>(private_loc[1]), static_cast<int>(private_loc[0]));
    if (!dict_inside(pdict)) return false;
    uint32_t subrs = 0;
    stbtt__dict_get_ints(&pdict, 19, 1, &subrs);
    if (!subrs) return true;
    if (uint64_t{private_loc[1]} + subrs > static_cast<uint64_t>(cff.size)) return false;
    stbtt__buf_seek(&cff, static_cast<int>(private_loc[1] + subrs));
    return index_inside(cff);
}

// What stb's set-up of a CFF font reads, on a buffer of the table's real size (stb's own is
// 512 MB long, whatever the table).
bool cff_inside(Checked& f, uint32_t& fdselect_offset) {
    if (f.cff.length < 4 || f.cff.length >= 0x40000000) return false;
    stbtt__buf b = stbtt__new_buf(f.b.d.data() + f.cff.offset, f.cff.length);
    stbtt__buf_skip(&b, 2);
    const int header = stbtt__buf_get8(&b);
    if (header > b.size) return false;
    stbtt__buf_seek(&b, header);
    uint32_t top_count = 0;
    if (!index_inside(b)) return false;  // names
    const int top_start = b.cursor;
    if (!index_inside(b, &top_count) || top_count == 0) return false;
    stbtt__buf top_index = stbtt__buf_range(&b, top_start, b.cursor - top_start);
    stbtt__buf top = stbtt__cff_index_get(top_index, 0);
    if (!index_inside(b) || !index_inside(b)) return false;  // strings, global subrs
    if (!dict_inside(top)) return false;
    uint32_t charstrings = 0, fdarray = 0, fdselect = 0, cstype = 2;
    stbtt__dict_get_ints(&top, 17, 1, &charstrings);
    stbtt__dict_get_ints(&top, 0x100 | 6, 1, &cstype);
    stbtt__dict_get_ints(&top, 0x100 | 36, 1, &fdarray);
    stbtt__dict_get_ints(&top, 0x100 | 37, 1, &fdselect);
    if (!subrs_inside(b, top) || cstype != 2 || charstrings == 0) return false;
    if (fdarray) {
        if (!fdselect || fdarray > f.cff.length || fdselect > f.cff.length) return false;
        stbtt__buf_seek(&b, static_cast<int>(fdarray));
        const int dicts_start = b.cursor;
        uint32_t dicts = 0;
        if (!index_inside(b, &dicts)) return false;
        stbtt__buf fontdicts = stbtt__buf_range(&b, dicts_start, b.cursor - dicts_start);
        for (uint32_t i = 0; i < dicts; ++i) {
            stbtt__buf dict = stbtt__cff_index_get(fontdicts, static_cast<int>(i));
            if (!dict_inside(dict) || !subrs_inside(b, dict)) return false;
        }
    }
    fdselect_offset = fdselect;
    if (charstrings > f.cff.length) return false;
    stbtt__buf_seek(&b, static_cast<int>(charstrings));
    return index_inside(b, &f.charstring_count) && f.charstring_count > 0;
}

// Everything stb reads for one glyph: its metrics, and its outline (TrueType) or its
// charstring (CFF, whose reads stb bounds itself once the buffers are cut to the table).
bool glyph_readable(Checked& f, uint32_t g) {
    if (g >= f.num_glyphs || !metrics_inside(f, g)) return false;
    return f.glyf.found ? glyph_inside(f, g, 0) : g < f.charstring_count;
}

}  // namespace

struct FontCheckData : Checked {
    bool truetype = false;
};

FontCheck::FontCheck() = default;
FontCheck::~FontCheck() = default;
FontCheck::FontCheck(FontCheck&&) noexcept = default;
FontCheck& FontCheck::operator=(FontCheck&&) noexcept = default;

bool FontCheck::init(std::span<const uint8_t> data, stbtt_fontinfo& info) {
    d_.reset();
    // stb reads up to 16 bytes of a header before it checks anything.
    if (data.size() < 16 || data.size() >= 0x7FFFFFFF) return false;
    auto checked = std::make_unique<FontCheckData>();
    FontCheckData& f = *checked;
    f.b.d = data;
    const int fontstart = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (fontstart < 0 || !f.b.has(static_cast<uint64_t>(fontstart), 12)) return false;
    if (!read_directory(f, static_cast<uint32_t>(fontstart))) return false;
    if (!f.cmap.found || !f.head.found || !f.hhea.found || !f.hmtx.found || !f.maxp.found)
        return false;
    if (f.head.length < 54 || f.hhea.length < 36 || f.maxp.length < 6) return false;
    f.b.u16(f.head.offset + 50, f.loca_format);
    f.b.u16(f.maxp.offset + 4, f.num_glyphs);
    f.b.u16(f.hhea.offset + 34, f.num_hmetrics);
    int32_t ascent = 0, descent = 0;
    f.b.s16(f.hhea.offset + 4, ascent);
    f.b.s16(f.hhea.offset + 6, descent);
    // The scale for a pixel height divides by the line height: one of a few font units would
    // blow every glyph up past what any atlas holds.
    if (ascent - descent < 64 || f.num_glyphs == 0) return false;
    if (!choose_index_map(f)) return false;

    f.truetype = f.glyf.found;
    uint32_t fdselect = 0;
    if (f.truetype) {
        if (!f.loca.found || f.loca_format > 1) return false;
    } else if (!f.cff.found || !cff_inside(f, fdselect)) {
        return false;
    }
    // Every glyph the atlas takes: the printable ASCII ones, and glyph 0 for a missing one.
    std::vector<uint32_t> glyphs = {0};
    for (uint32_t cp = kFirstCodepoint; cp <= kLastCodepoint; ++cp) {
        std::optional<uint32_t> g = glyph_for(f, cp);
        if (!g) return false;
        glyphs.push_back(*g);
    }
    for (uint32_t g : glyphs) {
        if (!glyph_readable(f, g)) return false;
    }
    if (!stbtt_InitFont(&info, data.data(), fontstart)) return false;
    if (!f.truetype) {
        // stb's buffers over the CFF table are 512 MB long whatever the table: cut them to it,
        // so that its checked reads of the charstrings stop at the table's end.
        info.cff.size = static_cast<int>(f.cff.length);
        if (info.fdselect.size > 0) {
            info.fdselect.size = static_cast<int>(f.cff.length) - static_cast<int>(fdselect);
        }
    }
    d_ = std::move(checked);
    return true;
}

int FontCheck::glyph(uint32_t codepoint) {
    if (!d_ || codepoint > 0x10FFFF) return 0;
    const std::optional<uint32_t> g = glyph_for(*d_, codepoint);
    if (!g || *g == 0 || !glyph_readable(*d_, *g)) return 0;
    return static_cast<int>(*g);
}

bool init_checked_font(std::span<const uint8_t> data, stbtt_fontinfo& info) {
    FontCheck check;
    return check.init(data, info);
}

namespace {

// stb's packing calls on an open pack context: gather, pack, render.
bool pack_glyph_range(stbtt_pack_context& context, const stbtt_fontinfo& info, float pixel_size,
                      int oversampling, int side, int first, int count, stbtt_packedchar* out) {
    stbtt_PackSetOversampling(&context, oversampling, oversampling);
    stbtt_pack_range range{};
    range.font_size = pixel_size;
    range.first_unicode_codepoint_in_range = first;
    range.num_chars = count;
    range.chardata_for_range = out;
    for (int i = 0; i < count; ++i)
        out[i] = stbtt_packedchar{};
    std::vector<stbrp_rect> rects(static_cast<size_t>(count));
    int n = stbtt_PackFontRangesGatherRects(&context, &info, &range, 1, rects.data());
    // stb's skyline packer misbehaves on a box it could never place (a glyph larger than the
    // atlas, or one whose box is inside out): such an atlas does not fit.
    for (int i = 0; i < n; ++i) {
        if (rects[i].w < 0 || rects[i].h < 0 || rects[i].w > side || rects[i].h > side)
            return false;
    }
    stbtt_PackFontRangesPackRects(&context, rects.data(), n);
    return stbtt_PackFontRangesRenderIntoRects(&context, &info, &range, 1, rects.data()) != 0;
}

}  // namespace

bool pack_checked_font(const stbtt_fontinfo& info, float pixel_size, int oversampling,
                       uint8_t* bitmap, int side, int first, int count, stbtt_packedchar* out) {
    stbtt_pack_context context;
    if (!stbtt_PackBegin(&context, bitmap, side, side, side, 1, nullptr)) return false;
    const bool packed =
        pack_glyph_range(context, info, pixel_size, oversampling, side, first, count, out);
    stbtt_PackEnd(&context);
    return packed;
}

RenderedGlyph measure_checked_glyph(const stbtt_fontinfo& info, int glyph, float pixel_size,
                                    int oversampling) {
    // As stbtt_PackFontRangesGatherRects makes one glyph's box.
    RenderedGlyph r;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixel_size);
    const int over = std::max(oversampling, 1);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&info, glyph, scale * over, scale * over, 0, 0, &x0, &y0, &x1,
                                    &y1);
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &lsb);
    const float recip = 1.0f / static_cast<float>(over);
    const float sub = stbtt__oversample_shift(over);
    r.placed.xadvance = scale * static_cast<float>(advance);
    if (x1 <= x0 || y1 <= y0 || x1 - x0 > kMaxGlyphSide || y1 - y0 > kMaxGlyphSide) {
        return r;  // no ink (a space), or a box no atlas holds
    }
    r.width = x1 - x0 + over - 1;
    r.height = y1 - y0 + over - 1;
    r.placed.xoff = static_cast<float>(x0) * recip + sub;
    r.placed.yoff = static_cast<float>(y0) * recip + sub;
    r.placed.xoff2 = static_cast<float>(x0 + r.width) * recip + sub;
    r.placed.yoff2 = static_cast<float>(y0 + r.height) * recip + sub;
    return r;
}

RenderedGlyph render_checked_glyph(const stbtt_fontinfo& info, int glyph, float pixel_size,
                                   int oversampling) {
    // As stbtt_PackFontRangesRenderIntoRects renders it into its box.
    RenderedGlyph r = measure_checked_glyph(info, glyph, pixel_size, oversampling);
    if (r.width <= 0 || r.height <= 0) return r;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixel_size);
    const int over = std::max(oversampling, 1);
    r.coverage.assign(static_cast<size_t>(r.width) * static_cast<size_t>(r.height), 0);
    stbtt_MakeGlyphBitmapSubpixel(&info, r.coverage.data(), r.width - over + 1, r.height - over + 1,
                                  r.width, scale * over, scale * over, 0, 0, glyph);
    if (over > 1) {
        stbtt__h_prefilter(r.coverage.data(), r.width, r.height, r.width, over);
        stbtt__v_prefilter(r.coverage.data(), r.width, r.height, r.width, over);
    }
    return r;
}

struct GlyphPacker::State {
    stbtt_pack_context context{};
    bool begun = false;
    int side = 0;
};

GlyphPacker::GlyphPacker(int side) : s_(std::make_unique<State>()) {
    s_->side = side;
    s_->begun = side > 1 && stbtt_PackBegin(&s_->context, nullptr, side, side, side, 1, nullptr);
}

GlyphPacker::~GlyphPacker() {
    if (s_->begun) stbtt_PackEnd(&s_->context);
}

bool GlyphPacker::pack_range(const stbtt_fontinfo& info, float pixel_size, int oversampling,
                             uint8_t* bitmap, int first, int count, stbtt_packedchar* out) {
    if (!s_->begun) return false;
    const int side = s_->side;
    std::memset(bitmap, 0, static_cast<size_t>(side) * static_cast<size_t>(side));
    s_->context.pixels = bitmap;
    const bool packed =
        pack_glyph_range(s_->context, info, pixel_size, oversampling, side, first, count, out);
    s_->context.pixels = nullptr;  // later glyphs are rendered on their own
    return packed;
}

bool GlyphPacker::place(int w, int h, int& x, int& y) {
    const int pad = s_->begun ? s_->context.padding : 0;
    if (!s_->begun || w < 0 || h < 0 || w + pad > s_->side || h + pad > s_->side) return false;
    stbrp_rect rect{};
    rect.w = static_cast<stbrp_coord>(w + pad);
    rect.h = static_cast<stbrp_coord>(h + pad);
    stbtt_PackFontRangesPackRects(&s_->context, &rect, 1);
    if (!rect.was_packed) return false;
    // stb's padding lies left of and above its glyphs.
    x = rect.x + pad;
    y = rect.y + pad;
    return true;
}
