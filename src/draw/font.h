// The launcher font and its per-size glyph atlases. Texts are UTF-8: every character the font
// (or a fallback font of the system) holds is drawn, a character none holds and every bad
// byte sequence draw one replacement mark, control characters (and default-ignorable ones no
// font holds: joiners, direction marks, tags) draw nothing. No shaping,
// kerning or wrapping: callers place their text.
#pragma once

#include <stb_truetype.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "draw/font_check.h"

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
inline constexpr uint32_t kReplacementMark = 0xFFFD;
// Pages an atlas may add after its first; a glyph beyond them draws the replacement mark.
inline constexpr int kMaxExtraPages = 8;

struct Font;

// One character of UTF-8 text at the start of `text` (not empty): its length in bytes and its
// code point. A bad sequence (the longest start of a valid one, or a single byte) is one
// character, the replacement mark.
size_t next_character(std::string_view text, uint32_t& codepoint);

// A glyph of an atlas: its offsets and advance, known once it is measured, and its box on a
// page, known once it is first drawn on screen (a measure alone renders nothing).
struct PlacedGlyph {
    enum class State : uint8_t {
        Measured,  // not on a page yet
        Placed,    // `box` and `page` say where its pixels are
        NoRoom,    // no page had room: the replacement mark's ink stands in its advance
        Mark,      // no font holds it: drawn and measured as the replacement mark
    };
    stbtt_packedchar box{};
    int page = 0;       // 0: the atlas's first texture
    bool drawn = true;  // false: a control character, neither drawn nor measured
    bool ink = false;   // false: only an advance (a space)
    State state = State::Measured;
    // Measured: its font, 0 the launcher's own, k the fallback k - 1; -1: the open-box mark.
    // (An index, not a pointer: the font may move, and set_fallback_fonts forgets measured
    // glyphs.)
    int source = -1;
    int glyph = 0;  // Measured: its glyph in `source`
};

// A texture of glyphs after the atlas's first, with the packer that fills it.
struct GlyphPage {
    SDL_Texture* texture = nullptr;  // owned by the renderer
    int side = 0;
    std::unique_ptr<GlyphPacker> packer;
};

struct GlyphAtlas {
    // side x side, ABGR8888, static, blended: white pixels whose alpha is the glyph coverage.
    // Owned by the renderer. Printable ASCII is packed into it when it is made; other glyphs
    // go wherever they find room, in it or in later pages, when first drawn or measured.
    SDL_Texture* texture = nullptr;
    int32_t side = 0;
    int32_t oversampling = 1;
    int32_t pixel_size = 0;
    std::array<stbtt_packedchar, kGlyphCount> glyphs{};

    // Made on demand while the atlas is read (a measure needs the glyph's advance).
    Font* font = nullptr;
    SDL_Renderer* renderer = nullptr;
    mutable std::unique_ptr<GlyphPacker> packer;  // the first texture's
    mutable std::vector<GlyphPage> pages;         // pages[k - 1] is page k
    mutable std::unordered_map<uint32_t, PlacedGlyph> more;
};

// A font file other than the launcher's own, read when a character is first missing.
struct FallbackFont {
    std::vector<uint8_t> data;
    stbtt_fontinfo info{};
    FontCheck check;
};

struct Font {
    std::vector<uint8_t> data;  // empty: no font, every text operation does nothing
    stbtt_fontinfo info{};      // points into data: a copy would point into the original
    FontCheck check;            // of data, for glyphs asked for after loading
    // Tried in order for a character the font lacks; each file is read the first time one is.
    std::vector<std::filesystem::path> fallback_files;
    std::vector<std::unique_ptr<FallbackFont>> fallbacks;  // by file; null: not a usable font
    std::map<int, GlyphAtlas> atlases;                     // by pixel size, built on first use

    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    Font(Font&& other) noexcept { *this = std::move(other); }
    Font& operator=(Font&& other) noexcept;
};

// work_dir/fonts/launcher.ttf, .otf, then the system's fallback fonts.
std::vector<std::filesystem::path> font_candidates(const std::filesystem::path& work_dir);

// Keeps the first candidate that is a usable font; false (and no font) when none is. No
// fallback fonts: set_fallback_fonts names them.
bool load_font(Font& font, const std::vector<std::filesystem::path>& candidates);
// The candidates of a work folder, with the system's fallback fonts.
bool load_launcher_font(Font& font, const std::filesystem::path& work_dir);
void set_fallback_fonts(Font& font, std::vector<std::filesystem::path> files);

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
// The advances of the text's characters, as draw_text draws them.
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
