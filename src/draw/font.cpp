#include "draw/font.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "draw/draw_notes.h"
#include "draw/font_check.h"
#include "draw/palette.h"
#include "platform/files.h"
#include "platform/fs.h"
#include "platform/path_join.h"
#include "platform/system.h"

namespace {

// Packs the 95 glyphs at this pixel size into a side x side coverage bitmap; empty when they
// do not fit. The packer keeps its skyline for the glyphs added later.
std::vector<uint8_t> pack_glyphs(const Font& font, int pixel_size, int oversampling, int side,
                                 GlyphAtlas& atlas) {
    std::vector<uint8_t> bitmap(static_cast<size_t>(side) * side, 0);
    auto packer = std::make_unique<GlyphPacker>(side);
    if (!packer->pack_range(font.info, static_cast<float>(pixel_size), oversampling, bitmap.data(),
                            kFirstGlyph, kGlyphCount, atlas.glyphs.data())) {
        return {};
    }
    atlas.packer = std::move(packer);
    return bitmap;
}

// White pixels whose alpha is the coverage.
std::vector<uint8_t> coverage_pixels(const uint8_t* coverage, size_t count) {
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        rgba[i * 4 + 0] = 255;
        rgba[i * 4 + 1] = 255;
        rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = coverage[i];
    }
    return rgba;
}

SDL_Texture* upload_coverage(SDL_Renderer* renderer, const std::vector<uint8_t>& coverage,
                             int side) {
    std::vector<uint8_t> rgba = coverage_pixels(coverage.data(), coverage.size());
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, side, side);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, rgba.data(), side * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

}  // namespace

Font& Font::operator=(Font&& other) noexcept {
    data = std::move(other.data);
    info = other.info;
    other.info = stbtt_fontinfo{};
    check = std::move(other.check);
    fallback_files = std::move(other.fallback_files);
    fallbacks = std::move(other.fallbacks);
    atlases = std::move(other.atlases);
    for (auto& [size, atlas] : atlases)
        atlas.font = this;
    return *this;
}

std::vector<std::filesystem::path> font_candidates(const std::filesystem::path& work_dir) {
    std::filesystem::path fonts = join_path(work_dir, "fonts");
    std::vector<std::filesystem::path> list = {join_path(fonts, "launcher.ttf"),
                                               join_path(fonts, "launcher.otf")};
    for (auto& system_font : platform::system_font_candidates())
        list.push_back(system_font);
    return list;
}

bool load_font(Font& font, const std::vector<std::filesystem::path>& candidates) {
    set_fallback_fonts(font, {});
    for (const auto& candidate : candidates) {
        // A file this large is no font to draw a menu with; reading it whole would only cost
        // the memory.
        if (!platform::read_file(candidate, kMaxFontFileBytes, font.data)) continue;
        if (font.check.init(font.data, font.info)) return true;
    }
    font.data.clear();
    font.info = stbtt_fontinfo{};
    font.check = FontCheck{};
    return false;
}

bool load_launcher_font(Font& font, const std::filesystem::path& work_dir) {
    const bool loaded = load_font(font, font_candidates(work_dir));
    if (loaded) set_fallback_fonts(font, platform::fallback_font_candidates());
    return loaded;
}

void set_fallback_fonts(Font& font, std::vector<std::filesystem::path> files) {
    font.fallback_files = std::move(files);
    font.fallbacks.clear();
    // What was measured but not drawn came from fonts that are gone: measured again when asked.
    for (auto& [size, atlas] : font.atlases) {
        std::erase_if(atlas.more, [](const auto& entry) {
            return entry.second.state != PlacedGlyph::State::Placed;
        });
    }
}

int atlas_pixel_size(float size) {
    return std::max(static_cast<int>(std::lroundf(size)), kMinAtlasPixelSize);
}

const GlyphAtlas* atlas_for_size(Font& font, SDL_Renderer* renderer, float size) {
    if (font.data.empty() || !renderer) return nullptr;
    // A glyph taller than the largest atlas can never be packed; such sizes (and NaN) are
    // refused before stb_truetype turns them into out-of-range integers.
    if (!(std::fabs(size) <= kMaxAtlasSide)) return nullptr;
    const int key = static_cast<int>(std::lroundf(size));
    const int pixel_size = atlas_pixel_size(size);
    if (auto it = font.atlases.find(pixel_size); it != font.atlases.end()) return &it->second;

    GlyphAtlas atlas;
    atlas.oversampling = key < 40 ? 2 : 1;
    atlas.pixel_size = pixel_size;
    atlas.font = &font;
    atlas.renderer = renderer;
    std::vector<uint8_t> coverage;
    int side = 256;
    for (; side <= kMaxAtlasSide; side *= 2) {
        coverage = pack_glyphs(font, pixel_size, atlas.oversampling, side, atlas);
        if (!coverage.empty()) break;
    }
    if (coverage.empty()) return nullptr;  // not cached: the next call tries again
    atlas.side = side;
    atlas.texture = upload_coverage(renderer, coverage, side);
    if (!atlas.texture) return nullptr;

    auto [it, inserted] = font.atlases.try_emplace(pixel_size, std::move(atlas));
    return &it->second;
}

// [SECTION] Characters

size_t next_character(std::string_view text, uint32_t& codepoint) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    codepoint = kReplacementMark;
    if (lead < 0x80) {
        codepoint = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t value = 0;
    // The range the second byte must lie in: it rules out overlong forms, surrogates and code
    // points past U+10FFFF.
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;  // a continuation byte, or a byte that never starts a character
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= text.size()) return i;
        const uint8_t b = byte(i);
        const uint8_t lo = i == 1 ? low : 0x80;
        const uint8_t hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi) return i;  // the bad sequence ends before this byte
        value = (value << 6) | (b & 0x3Fu);
    }
    codepoint = value;
    return length;
}

namespace {

// C0, DEL and C1 controls: nothing to draw, nothing to measure.
bool control_character(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Unicode's default-ignorable characters (joiners, direction marks and isolates, variation
// selectors, tags, the byte order mark): where no font has a glyph for one, it shows nothing
// rather than a mark, as a text with them means no more than the text without them.
bool default_ignorable(uint32_t cp) {
    struct Range {
        uint32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
        {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    for (const Range& r : kRanges) {
        if (cp >= r.first && cp <= r.last) return true;
    }
    return false;
}

// The font that holds the character, the launcher's own first, then the fallbacks in order
// (each read when first needed); null when none does. `source` says which (see PlacedGlyph).
const stbtt_fontinfo* font_with(Font& font, uint32_t cp, int& glyph, int& source) {
    glyph = font.check.glyph(cp);
    source = 0;
    if (glyph != 0) return &font.info;
    for (size_t i = 0; i < font.fallback_files.size(); ++i) {
        if (i == font.fallbacks.size()) {
            auto face = std::make_unique<FallbackFont>();
            if (!platform::read_file(font.fallback_files[i], kMaxFontFileBytes, face->data) ||
                !face->check.init(face->data, face->info)) {
                face.reset();
            }
            font.fallbacks.push_back(std::move(face));
        }
        FallbackFont* face = font.fallbacks[i].get();
        if (!face) continue;
        glyph = face->check.glyph(cp);
        source = static_cast<int>(i) + 1;
        if (glyph != 0) return &face->info;
    }
    source = -1;
    return nullptr;
}

// The font a measured glyph came from; null where it is gone.
const stbtt_fontinfo* source_font(const Font* font, int source) {
    if (!font || source < 0) return nullptr;
    if (source == 0) return font->data.empty() ? nullptr : &font->info;
    const auto k = static_cast<size_t>(source - 1);
    if (k >= font->fallbacks.size() || !font->fallbacks[k]) return nullptr;
    return &font->fallbacks[k]->info;
}

// The mark for a character no font holds where no font has U+FFFD either: an open box.
RenderedGlyph box_mark(int pixel_size) {
    RenderedGlyph r;
    const int w = std::max(pixel_size * 5 / 10, 3);
    const int h = std::max(pixel_size * 7 / 10, 4);
    const int line = std::max(pixel_size / 14, 1);
    r.width = w;
    r.height = h;
    r.coverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool edge = x < line || y < line || x >= w - line || y >= h - line;
            r.coverage[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                edge ? 255 : 0;
        }
    }
    const float side_bearing = 0.1f * static_cast<float>(pixel_size);
    r.placed.xoff = side_bearing;
    r.placed.xoff2 = side_bearing + static_cast<float>(w);
    r.placed.yoff = -static_cast<float>(h);
    r.placed.yoff2 = 0;
    r.placed.xadvance = static_cast<float>(w) + 2 * side_bearing;
    return r;
}

// A page with room for a w x h box: the first texture, the last page, or a new page.
bool find_room(const GlyphAtlas& a, int w, int h, int& page, int& x, int& y) {
    if (a.packer && a.packer->place(w, h, x, y)) {
        page = 0;
        return true;
    }
    if (!a.pages.empty() && a.pages.back().packer->place(w, h, x, y)) {
        page = static_cast<int>(a.pages.size());
        return true;
    }
    if (static_cast<int>(a.pages.size()) >= kMaxExtraPages) return false;
    // Each new page twice the last, from 512 up to 2048: room for a few hundred more glyphs.
    int side = a.pages.empty() ? 512 : std::min(a.pages.back().side * 2, 2048);
    while (side < kMaxAtlasSide && side < 4 * (std::max(w, h) + 1))
        side *= 2;
    GlyphPage fresh;
    fresh.side = side;
    fresh.packer = std::make_unique<GlyphPacker>(side);
    const std::vector<uint8_t> empty(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    fresh.texture = upload_coverage(a.renderer, empty, side);
    if (!fresh.texture || !fresh.packer->place(w, h, x, y)) {
        if (fresh.texture) SDL_DestroyTexture(fresh.texture);
        return false;
    }
    a.pages.push_back(std::move(fresh));
    page = static_cast<int>(a.pages.size());
    return true;
}

SDL_Texture* page_texture(const GlyphAtlas& a, int page) {
    return page == 0 ? a.texture : a.pages[static_cast<size_t>(page - 1)].texture;
}

// Puts a rendered glyph on a page; false where no page has room.
bool place_glyph(const GlyphAtlas& a, const RenderedGlyph& r, PlacedGlyph& out) {
    if (r.width <= 0 || r.height <= 0) return true;  // no ink: only its advance
    int page = 0, x = 0, y = 0;
    if (!find_room(a, r.width, r.height, page, x, y)) return false;
    const std::vector<uint8_t> rgba = coverage_pixels(r.coverage.data(), r.coverage.size());
    const SDL_Rect where{x, y, r.width, r.height};
    SDL_UpdateTexture(page_texture(a, page), &where, rgba.data(), r.width * 4);
    out.page = page;
    out.box.x0 = static_cast<uint16_t>(x);
    out.box.y0 = static_cast<uint16_t>(y);
    out.box.x1 = static_cast<uint16_t>(x + r.width);
    out.box.y1 = static_cast<uint16_t>(y + r.height);
    return true;
}

PlacedGlyph& glyph_for(const GlyphAtlas& a, uint32_t cp);

// A glyph of the fonts, or the replacement mark for a character none holds: its metrics only.
PlacedGlyph measure_glyph(const GlyphAtlas& a, uint32_t cp) {
    PlacedGlyph made;
    int glyph = 0;
    int source = -1;
    const stbtt_fontinfo* info = a.font ? font_with(*a.font, cp, glyph, source) : nullptr;
    if (info || cp == kReplacementMark) {
        const RenderedGlyph r =
            info ? measure_checked_glyph(*info, glyph, static_cast<float>(a.pixel_size),
                                         a.oversampling)
                 : box_mark(a.pixel_size);
        made.box = r.placed;
        made.ink = r.width > 0 && r.height > 0;
        made.source = source;
        made.glyph = glyph;
        return made;
    }
    if (default_ignorable(cp)) {
        made.drawn = false;
        return made;
    }
    const PlacedGlyph& mark = glyph_for(a, kReplacementMark);
    made.box = mark.box;
    made.ink = mark.ink;
    made.state = PlacedGlyph::State::Mark;
    return made;
}

PlacedGlyph& glyph_for(const GlyphAtlas& a, uint32_t cp) {
    if (auto it = a.more.find(cp); it != a.more.end()) return it->second;
    PlacedGlyph made;
    if (control_character(cp)) {
        made.drawn = false;
    } else {
        made = measure_glyph(a, cp);
    }
    // The map's elements stay where they are as it grows: references to them hold.
    return a.more.emplace(cp, made).first->second;
}

// Renders a measured glyph onto a page, once.
void place_measured(const GlyphAtlas& a, PlacedGlyph& g) {
    if (g.state != PlacedGlyph::State::Measured) return;
    const stbtt_fontinfo* info = source_font(a.font, g.source);
    if (g.source >= 0 && !info) {
        g.state = PlacedGlyph::State::NoRoom;
        return;
    }
    const RenderedGlyph r =
        info
            ? render_checked_glyph(*info, g.glyph, static_cast<float>(a.pixel_size), a.oversampling)
            : box_mark(a.pixel_size);
    g.state = place_glyph(a, r, g) ? PlacedGlyph::State::Placed : PlacedGlyph::State::NoRoom;
}

// Where the pixels of an inked glyph are, placing it first; a glyph without its own pixels
// (no font has it, or no page had room) shows the replacement mark's, and where the mark has
// none either, the first texture's '?'.
const stbtt_packedchar& ink_of(const GlyphAtlas& a, PlacedGlyph& g, SDL_Texture*& texture) {
    place_measured(a, g);
    if (g.state == PlacedGlyph::State::Placed) {
        texture = page_texture(a, g.page);
        return g.box;
    }
    PlacedGlyph& mark = glyph_for(a, kReplacementMark);
    place_measured(a, mark);
    if (mark.state == PlacedGlyph::State::Placed && mark.ink) {
        texture = page_texture(a, mark.page);
        return mark.box;
    }
    texture = a.texture;
    return a.glyphs['?' - kFirstGlyph];
}

// The glyph of the character at the start of the text, and its length; null: not drawn.
PlacedGlyph* next_glyph(const GlyphAtlas& a, std::string_view text, size_t& length) {
    uint32_t cp = 0;
    length = next_character(text, cp);
    PlacedGlyph& g = glyph_for(a, cp);
    return g.drawn ? &g : nullptr;
}

bool printable_ascii(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= kFirstGlyph && b <= 126;
}

}  // namespace

namespace {

TextWatcher text_watcher = nullptr;
void* text_watcher_context = nullptr;

}  // namespace

void watch_drawn_text(TextWatcher watcher, void* context) {
    text_watcher = watcher;
    text_watcher_context = context;
}

float draw_text(const GlyphAtlas* atlas, SDL_Renderer* renderer, float x, float y,
                std::string_view text, SDL_FColor colour) {
    if (!atlas || !atlas->texture || !renderer) return 0;
    SDL_SetTextureColorModFloat(atlas->texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaModFloat(atlas->texture, colour.a);
    // Glyphs wholly outside the output are neither placed nor drawn: a long text costs the
    // atlas only what shows of it.
    int out_w = 0, out_h = 0;
    if (!SDL_GetCurrentRenderOutputSize(renderer, &out_w, &out_h)) out_w = out_h = 1 << 30;
    float pen = x;
    float left = x, top = y, right = x, bottom = y;
    bool inked = false;
    auto watch = [&](const SDL_FRect& dest) {
        if (!text_watcher || dest.w <= 0 || dest.h <= 0) return;
        left = inked ? std::min(left, dest.x) : dest.x;
        top = inked ? std::min(top, dest.y) : dest.y;
        right = inked ? std::max(right, dest.x + dest.w) : dest.x + dest.w;
        bottom = inked ? std::max(bottom, dest.y + dest.h) : dest.y + dest.h;
        inked = true;
    };
    for (size_t at = 0; at < text.size();) {
        size_t length = 1;
        SDL_Texture* texture = atlas->texture;
        const stbtt_packedchar* ink = nullptr;
        float advance = 0;
        if (printable_ascii(text[at])) {
            ink = &atlas->glyphs[static_cast<unsigned char>(text[at]) - kFirstGlyph];
            advance = ink->xadvance;
            if (ink->x1 == ink->x0) ink = nullptr;  // no ink (a space)
        } else {
            PlacedGlyph* g = next_glyph(*atlas, text.substr(at), length);
            if (g) {
                advance = g->box.xadvance;
                const stbtt_packedchar& b = g->box;
                const bool shown = pen + b.xoff2 > 0 && pen + b.xoff < static_cast<float>(out_w) &&
                                   y + b.yoff2 > 0 && y + b.yoff < static_cast<float>(out_h);
                if (g->ink && shown) {
                    ink = &ink_of(*atlas, *g, texture);
                } else if (g->ink) {
                    watch({pen + b.xoff, y + b.yoff, b.xoff2 - b.xoff, b.yoff2 - b.yoff});
                }
            }
        }
        at += length;
        if (!ink) {
            pen += advance;
            continue;
        }
        const stbtt_packedchar& g = *ink;
        if (texture != atlas->texture) {
            SDL_SetTextureColorModFloat(texture, colour.r, colour.g, colour.b);
            SDL_SetTextureAlphaModFloat(texture, colour.a);
        }
        SDL_FRect source{static_cast<float>(g.x0), static_cast<float>(g.y0),
                         static_cast<float>(g.x1 - g.x0), static_cast<float>(g.y1 - g.y0)};
        SDL_FRect dest{pen + g.xoff, y + g.yoff, g.xoff2 - g.xoff, g.yoff2 - g.yoff};
        bool draw = true;
        if (draws_noted()) {
            uint64_t digest = digest_bytes(&texture, sizeof texture);
            digest = digest_bytes(&source, sizeof source, digest);
            digest = digest_bytes(&dest, sizeof dest, digest);
            digest = digest_bytes(&colour, sizeof colour, digest);
            draw = note_draw(dest.x, dest.y, dest.x + dest.w, dest.y + dest.h, digest);
        }
        if (draw) SDL_RenderTexture(renderer, texture, &source, &dest);
        watch(dest);
        pen += advance;
    }
    // A dry run or a redrawing of some places is not what a whole drawing shows.
    if (text_watcher && !drawing_in_part()) {
        DrawnText drawn{text, colour,  x,
                        y,    pen - x, SDL_FRect{left, top, right - left, bottom - top}};
        text_watcher(text_watcher_context, drawn);
    }
    return pen - x;
}

float draw_shadowed_text(const GlyphAtlas* atlas, SDL_Renderer* renderer, float size, float x,
                         float y, std::string_view text, SDL_FColor colour) {
    const SDL_FColor shadow{kShadow.r, kShadow.g, kShadow.b, kShadow.a * colour.a};
    draw_text(atlas, renderer, x + 0.05f * size, y + 0.06f * size, text, shadow);
    return draw_text(atlas, renderer, x, y, text, colour);
}

float text_width(const GlyphAtlas* atlas, std::string_view text) {
    if (!atlas) return 0;
    float width = 0;
    for (size_t at = 0; at < text.size();) {
        if (printable_ascii(text[at])) {
            width += atlas->glyphs[static_cast<unsigned char>(text[at]) - kFirstGlyph].xadvance;
            ++at;
            continue;
        }
        size_t length = 1;
        const PlacedGlyph* glyph = next_glyph(*atlas, text.substr(at), length);
        at += length;
        if (glyph) width += glyph->box.xadvance;
    }
    return width;
}
