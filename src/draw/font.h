// The launcher font and its per-size glyph atlases. Only printable ASCII (32 ... 126) is drawn;
// every other byte is skipped. No shaping, kerning or wrapping: callers place their text.
#pragma once

#include <stb_truetype.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

#include <SDL3/SDL_pixels.h>
#include <SDL3/SDL_rect.h>

struct SDL_Renderer;
struct SDL_Texture;

inline constexpr int kFirstGlyph = 32;
inline constexpr int kGlyphCount = 95;
inline constexpr int kMinAtlasPixelSize = 6;
inline constexpr int kMaxAtlasSide = 4096;
// Larger font files are passed over (the largest of Debian's CJK collections is under 100 MB).
inline constexpr size_t kMaxFontFileBytes = size_t{128} << 20;

struct GlyphAtlas {
    // side x side, ABGR8888, static, blended: white pixels whose alpha is the glyph coverage.
    // Owned by the renderer.
    SDL_Texture* texture = nullptr;
    int32_t side = 0;
    int32_t oversampling = 1;
    std::array<stbtt_packedchar, kGlyphCount> glyphs{};
};

struct Font {
    std::vector<uint8_t> data;          // empty: no font, every text operation does nothing
    stbtt_fontinfo info{};              // points into data: a copy would point into the original
    std::map<int, GlyphAtlas> atlases;  // by pixel size, built on first use

    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    Font(Font&&) = default;
    Font& operator=(Font&&) = default;
};

// work_dir/fonts/launcher.ttf, .otf, then the system's fallback fonts.
std::vector<std::filesystem::path> font_candidates(const std::filesystem::path& work_dir);

// Keeps the first candidate that is a usable font; false (and no font) when none is.
bool load_font(Font& font, const std::vector<std::filesystem::path>& candidates);
bool load_font(Font& font);  // the candidates of the resolved work folder

// The cache key: size rounded half away from zero, at least 6 pixels.
int atlas_pixel_size(float size);

// The atlas for this text size, built on first use; null when there is no font or the size
// cannot be packed into 4096 x 4096.
const GlyphAtlas* atlas_for_size(Font& font, SDL_Renderer* renderer, float size);

// Draws with the pen starting at x and the baseline at y; returns the advance. Nothing is
// drawn and 0 is returned without an atlas.
float draw_text(const GlyphAtlas* atlas, SDL_Renderer* renderer, float x, float y,
                std::string_view text, SDL_FColor colour);
// The text over its shadow: the same text in black at 0.55 of the colour's alpha, 0.05 size to
// the right of it and 0.06 size below. Returns the text's advance.
float draw_shadowed_text(const GlyphAtlas* atlas, SDL_Renderer* renderer, float size, float x,
                         float y, std::string_view text, SDL_FColor colour);
float text_width(const GlyphAtlas* atlas, std::string_view text);

// Where a drawn text lies: its pen start and baseline, its advance and the box its glyphs
// cover, in output pixels.
struct DrawnText {
    std::string_view text;
    SDL_FColor colour{};
    float x = 0;
    float y = 0;
    float advance = 0;
    SDL_FRect ink{};
};
// Called for every text draw_text draws (none: the default); lets tests see the frame's texts.
using TextWatcher = void (*)(void* context, const DrawnText& drawn);
void watch_drawn_text(TextWatcher watcher, void* context);
