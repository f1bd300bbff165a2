#include "draw/font.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "draw/font_check.h"
#include "draw/palette.h"
#include "platform/files.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "shell/paths.h"

namespace {

bool init_font(Font& font) {
    return init_checked_font(font.data, font.info);
}

// Packs the 95 glyphs at this pixel size into a side x side coverage bitmap; empty when they
// do not fit.
std::vector<uint8_t> pack_glyphs(const Font& font, int pixel_size, int oversampling, int side,
                                 GlyphAtlas& atlas) {
    std::vector<uint8_t> bitmap(static_cast<size_t>(side) * side, 0);
    if (!pack_checked_font(font.info, static_cast<float>(pixel_size), oversampling, bitmap.data(),
                           side, kFirstGlyph, kGlyphCount, atlas.glyphs.data())) {
        return {};
    }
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
        // A file this large is no font to draw a menu with; reading it whole would only cost
        // the memory.
        if (!platform::read_file(candidate, kMaxFontFileBytes, font.data)) continue;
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
    const int pixel_size = atlas_pixel_size(size);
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
    float pen = x;
    float left = x, top = y, right = x, bottom = y;
    bool inked = false;
    for (unsigned char c : text) {
        if (c < kFirstGlyph || c > 126) continue;
        const stbtt_packedchar& g = atlas->glyphs[c - kFirstGlyph];
        SDL_FRect source{static_cast<float>(g.x0), static_cast<float>(g.y0),
                         static_cast<float>(g.x1 - g.x0), static_cast<float>(g.y1 - g.y0)};
        SDL_FRect dest{pen + g.xoff, y + g.yoff, g.xoff2 - g.xoff, g.yoff2 - g.yoff};
        SDL_RenderTexture(renderer, atlas->texture, &source, &dest);
        if (text_watcher && dest.w > 0 && dest.h > 0) {
            left = inked ? std::min(left, dest.x) : dest.x;
            top = inked ? std::min(top, dest.y) : dest.y;
            right = inked ? std::max(right, dest.x + dest.w) : dest.x + dest.w;
            bottom = inked ? std::max(bottom, dest.y + dest.h) : dest.y + dest.h;
            inked = true;
        }
        pen += g.xadvance;
    }
    if (text_watcher) {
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
    for (unsigned char c : text) {
        if (c < kFirstGlyph || c > 126) continue;
        width += atlas->glyphs[c - kFirstGlyph].xadvance;
    }
    return width;
}
