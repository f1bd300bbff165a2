#include "draw/font.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/fs.h"
#include "platform/system.h"
#include "shell/paths.h"

namespace {

uint32_t read_u32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t read_u16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// stb_truetype trusts the file's table directory; a short or cut-off file would make it read
// past the end, so the directory and every table it names must lie inside the data.
bool tables_inside(const std::vector<uint8_t>& data, uint32_t offset) {
    const uint64_t size = data.size();
    if (uint64_t{offset} + 12 > size) return false;
    uint16_t tables = read_u16(&data[offset + 4]);
    if (tables == 0 || uint64_t{offset} + 12 + uint64_t{tables} * 16 > size) return false;
    for (uint16_t i = 0; i < tables; ++i) {
        const uint8_t* record = &data[offset + 12 + i * 16];
        uint64_t start = read_u32(record + 8);
        uint64_t length = read_u32(record + 12);
        if (start + length > size) return false;
    }
    return true;
}

bool init_font(Font& font) {
    if (font.data.size() < 16) return false;  // the longest header stb reads before checking
    int offset = stbtt_GetFontOffsetForIndex(font.data.data(), 0);
    if (offset < 0 || !tables_inside(font.data, static_cast<uint32_t>(offset))) return false;
    return stbtt_InitFont(&font.info, font.data.data(), offset) != 0;
}

// Packs the 95 glyphs at this pixel size into a side x side coverage bitmap; empty when they
// do not fit.
std::vector<uint8_t> pack_glyphs(const Font& font, int pixel_size, int oversampling, int side,
                                 GlyphAtlas& atlas) {
    std::vector<uint8_t> bitmap(static_cast<size_t>(side) * side, 0);
    stbtt_pack_context context;
    if (!stbtt_PackBegin(&context, bitmap.data(), side, side, side, 1, nullptr)) return {};
    stbtt_PackSetOversampling(&context, oversampling, oversampling);
    stbtt_pack_range range{};
    range.font_size = static_cast<float>(pixel_size);
    range.first_unicode_codepoint_in_range = kFirstGlyph;
    range.num_chars = kGlyphCount;
    range.chardata_for_range = atlas.glyphs.data();
    int packed = stbtt_PackFontRanges(&context, font.data.data(), 0, &range, 1);
    stbtt_PackEnd(&context);
    if (!packed) return {};
    return bitmap;
}

SDL_Texture* upload_coverage(SDL_Renderer* renderer, const std::vector<uint8_t>& coverage,
                             int side) {
    std::vector<uint8_t> rgba(coverage.size() * 4);
    for (size_t i = 0; i < coverage.size(); ++i) {
        rgba[i * 4 + 0] = 255;
        rgba[i * 4 + 1] = 255;
        rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = coverage[i];
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, side, side);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, rgba.data(), side * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

}  // namespace

std::vector<std::filesystem::path> font_candidates(const std::filesystem::path& work_dir) {
    std::filesystem::path fonts = join_path(work_dir, "fonts");
    std::vector<std::filesystem::path> list = {join_path(fonts, "launcher.ttf"),
                                               join_path(fonts, "launcher.otf")};
    for (auto& system_font : platform::system_font_candidates())
        list.push_back(system_font);
    return list;
}

bool load_font(Font& font, const std::vector<std::filesystem::path>& candidates) {
    for (const auto& candidate : candidates) {
        auto bytes = platform::read_file(candidate);
        if (!bytes) continue;
        font.data.assign(bytes->begin(), bytes->end());
        if (init_font(font)) return true;
    }
    font.data.clear();
    font.info = stbtt_fontinfo{};
    return false;
}

bool load_font(Font& font) {
    return load_font(font, font_candidates(paths().work_dir));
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
    const int pixel_size = std::max(key, kMinAtlasPixelSize);
    if (auto it = font.atlases.find(pixel_size); it != font.atlases.end()) return &it->second;

    GlyphAtlas atlas;
    atlas.oversampling = key < 40 ? 2 : 1;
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

    auto [it, inserted] = font.atlases.try_emplace(pixel_size, atlas);
    if (!inserted) {
        SDL_DestroyTexture(it->second.texture);
        it->second = atlas;
    }
    return &it->second;
}

float draw_text(const GlyphAtlas* atlas, SDL_Renderer* renderer, float x, float y,
                std::string_view text, SDL_FColor colour) {
    if (!atlas || !atlas->texture || !renderer) return 0;
    SDL_SetTextureColorModFloat(atlas->texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaModFloat(atlas->texture, colour.a);
    float pen = x;
    for (unsigned char c : text) {
        if (c < kFirstGlyph || c > 126) continue;
        const stbtt_packedchar& g = atlas->glyphs[c - kFirstGlyph];
        SDL_FRect source{static_cast<float>(g.x0), static_cast<float>(g.y0),
                         static_cast<float>(g.x1 - g.x0), static_cast<float>(g.y1 - g.y0)};
        SDL_FRect dest{pen + g.xoff, y + g.yoff, g.xoff2 - g.xoff, g.yoff2 - g.yoff};
        SDL_RenderTexture(renderer, atlas->texture, &source, &dest);
        pen += g.xadvance;
    }
    return pen - x;
}

float text_width(const GlyphAtlas* atlas, std::string_view text) {
    if (!atlas) return 0;
    float width = 0;
    for (unsigned char c : text) {
        if (c < kFirstGlyph || c > 126) continue;
        width += atlas->glyphs[c - kFirstGlyph].xadvance;
    }
    return width;
}
