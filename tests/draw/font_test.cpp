#include "draw/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/render_fixture.h"
#include "platform/system.h"

namespace {

std::vector<std::filesystem::path> files(std::initializer_list<const char*> names) {
    std::vector<std::filesystem::path> list;
    for (const char* name : names)
        list.push_back(test_file(name));
    return list;
}

TEST(LoadFont, SkipsEveryCandidateThatIsNotAUsableFont) {
    Font font;
    ASSERT_TRUE(load_font(font, files({"missing.ttf", "notafont.ttf", "truncated.ttf",
                                       "header-only.ttf", "empty.png", "font.ttf"})));
    EXPECT_EQ(font.data.size(), std::filesystem::file_size(test_file("font.ttf")));
}

TEST(LoadFont, NoUsableCandidateLeavesNoFontAndTextDoesNothing) {
    SoftwareCanvas canvas(64, 64);
    ASSERT_TRUE(canvas.ok());
    Font font;
    EXPECT_FALSE(load_font(font, files({"missing.ttf", "notafont.ttf", "truncated.ttf",
                                        "header-only.ttf", "corrupt.png"})));
    EXPECT_TRUE(font.data.empty());
    EXPECT_EQ(atlas_for_size(font, canvas.renderer(), 20), nullptr);
    EXPECT_EQ(draw_text(nullptr, canvas.renderer(), 0, 30, "VORRIN", {1, 1, 1, 1}), 0.0f);
    EXPECT_EQ(text_width(nullptr, "VORRIN"), 0.0f);
    EXPECT_FALSE(load_font(font, {}));
}

TEST(LoadFont, OwnFontsFirstThenTheSystemFonts) {
    auto list = font_candidates(std::filesystem::path("work"));
    auto system = platform::system_font_candidates();
    ASSERT_EQ(list.size(), 2 + system.size());
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(list[0].filename(), "launcher.ttf");
    EXPECT_EQ(list[1].filename(), "launcher.otf");
    EXPECT_EQ(list[0].parent_path().filename(), "fonts");
    EXPECT_EQ(list[0].parent_path().parent_path(), std::filesystem::path("work"));
    for (size_t i = 0; i < system.size(); ++i)
        EXPECT_EQ(list[2 + i], system[i]);
}

TEST(AtlasPixelSize, RoundsHalvesAwayFromZeroWithASixPixelFloor) {
    const std::pair<float, int> rows[] = {{5.4f, 6},   {6.4f, 6}, {6.5f, 7},  {39.4f, 39},
                                          {39.6f, 40}, {0, 6},    {-3.7f, 6}, {120.5f, 121}};
    for (auto [size, want] : rows) {
        SCOPED_TRACE(size);
        EXPECT_EQ(atlas_pixel_size(size), want);
    }
}

class FontDrawing : public testing::Test {
  protected:
    SoftwareCanvas canvas{400, 100};
    Font font;
    void SetUp() override {
        ASSERT_TRUE(canvas.ok()) << SDL_GetError();
        ASSERT_TRUE(load_font(font, files({"font.ttf"})));
        canvas.clear(0, 0, 0);
    }
};

TEST_F(FontDrawing, AtlasesAreCachedByPixelSizeAndOversampledBelow40) {
    const GlyphAtlas* a = atlas_for_size(font, canvas.renderer(), 5.4f);
    const GlyphAtlas* b = atlas_for_size(font, canvas.renderer(), 6.4f);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(font.atlases.size(), 1u);
    EXPECT_EQ(font.atlases.count(6), 1u);

    const GlyphAtlas* small = atlas_for_size(font, canvas.renderer(), 39.4f);
    const GlyphAtlas* large = atlas_for_size(font, canvas.renderer(), 39.6f);
    ASSERT_TRUE(small && large);
    EXPECT_EQ(small->oversampling, 2);
    EXPECT_EQ(large->oversampling, 1);
    EXPECT_EQ(font.atlases.count(39), 1u);
    EXPECT_EQ(font.atlases.count(40), 1u);

    for (const auto& [size, atlas] : font.atlases) {
        SCOPED_TRACE(size);
        float w = 0, h = 0;
        ASSERT_TRUE(SDL_GetTextureSize(atlas.texture, &w, &h));
        EXPECT_EQ(w, static_cast<float>(atlas.side));
        EXPECT_EQ(h, static_cast<float>(atlas.side));
        EXPECT_EQ(atlas.texture->format, SDL_PIXELFORMAT_ABGR8888);
        SDL_BlendMode mode{};
        SDL_GetTextureBlendMode(atlas.texture, &mode);
        EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
    }
}

TEST_F(FontDrawing, TheSideDoublesUntilTheGlyphsFitAndGivesUpAbove4096) {
    const GlyphAtlas* small = atlas_for_size(font, canvas.renderer(), 12);
    const GlyphAtlas* big = atlas_for_size(font, canvas.renderer(), 300);
    ASSERT_TRUE(small && big);
    EXPECT_EQ(small->side, 256);
    EXPECT_GT(big->side, 256);
    EXPECT_LE(big->side, 4096);
    EXPECT_EQ(big->side & (big->side - 1), 0);  // a power of two

    // 95 glyphs of 900 pixels do not fit in 4096 x 4096; nothing is cached for that size.
    size_t before = font.atlases.size();
    EXPECT_EQ(atlas_for_size(font, canvas.renderer(), 900), nullptr);
    EXPECT_EQ(atlas_for_size(font, canvas.renderer(), 1e9f), nullptr);
    EXPECT_EQ(atlas_for_size(font, canvas.renderer(), std::nanf("")), nullptr);
    EXPECT_EQ(font.atlases.size(), before);
    EXPECT_NE(atlas_for_size(font, canvas.renderer(), 12), nullptr);  // others still work
}

// Each character of UTF-8 text: its bytes and code point; a bad sequence is one character (the
// longest start of a valid sequence, or one byte) that reads as the replacement mark.
TEST(NextCharacter, DecodesUtf8AndCutsBadSequencesShort) {
    struct Row {
        const char* name;
        std::string text;
        size_t length;
        uint32_t codepoint;
    };
    const Row rows[] = {
        {"ASCII", "Ab", 1, 'A'},
        {"two bytes", "\xC3\xA9x", 2, 0xE9},
        {"three bytes", "\xE5\xB3\xB6", 3, 0x5CF6},
        {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
        {"the largest code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"a lone continuation byte",
         "\x80"
         "A",
         1, kReplacementMark},
        {"a lead byte at the end", "\xC3", 1, kReplacementMark},
        {"a lead byte before ASCII",
         "\xC3"
         "A",
         1, kReplacementMark},
        {"a cut three-byte sequence",
         "\xE2\x82"
         "A",
         2, kReplacementMark},
        {"an overlong slash", "\xC0\xAF", 1, kReplacementMark},
        {"an overlong three-byte form", "\xE0\x80\xAF", 1, kReplacementMark},
        {"a surrogate", "\xED\xA0\x80", 1, kReplacementMark},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 1, kReplacementMark},
        {"a byte that starts nothing", "\xFF", 1, kReplacementMark},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t cp = 0;
        EXPECT_EQ(next_character(row.text, cp), row.length);
        EXPECT_EQ(cp, row.codepoint);
    }
}

// Widths add up the characters as drawn: controls count nothing, every bad sequence and every
// character the font lacks counts one mark, and draw_text advances by the same amount.
TEST_F(FontDrawing, WidthsCountTheCharactersAsDrawn) {
    const GlyphAtlas* atlas = atlas_for_size(font, canvas.renderer(), 30);
    ASSERT_NE(atlas, nullptr);
    const float a = text_width(atlas, "A");
    const float b = text_width(atlas, "B");
    const float e_acute = text_width(atlas, "\xC3\xA9");
    const float mark = text_width(atlas, "\xEF\xBF\xBD");
    ASSERT_GT(a, 0);
    ASSERT_GT(e_acute, 0);
    ASSERT_GT(mark, 0);
    ASSERT_NE(e_acute, mark);  // the font has the letter
    struct Row {
        const char* name;
        std::string text;
        float want;
    };
    const Row rows[] = {
        {"empty", "", 0},
        {"ASCII", "AB", a + b},
        {"control bytes are skipped, no new line", "\tA\r\nB", a + b},
        {"DEL and C1 controls", "A\x7F\xC2\x85", a},
        {"an accented letter",
         "A\xC3\xA9"
         "B",
         a + e_acute + b},
        {"a lead byte before ASCII",
         "A\xC3"
         "B",
         a + mark + b},
        {"a cut sequence is one mark",
         "\xE2\x82"
         "A",
         mark + a},
        {"an overlong form is two marks", "\xC0\xAE", 2 * mark},
        {"a surrogate is three marks", "\xED\xA0\x80", 3 * mark},
        {"a character no font holds", "\xF4\x8F\xBF\xBD", mark},
        {"direction isolates no font holds show nothing",
         "\xE2\x81\xA6"
         "A\xE2\x81\xA9",
         a},
        {"a tag character no font holds shows nothing", "A\xF3\xA0\x80\x81", a},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(text_width(atlas, row.text), row.want);
        EXPECT_FLOAT_EQ(draw_text(atlas, canvas.renderer(), 10, 50, row.text, {1, 1, 1, 1}),
                        row.want);
    }
}

// The pixels of one text drawn alone at (10, 60) on a cleared canvas.
std::vector<Rgba> pixels_of(SoftwareCanvas& canvas, const GlyphAtlas* atlas,
                            std::string_view text) {
    canvas.clear(0, 0, 0);
    draw_text(atlas, canvas.renderer(), 10, 60, text, {1, 1, 1, 1});
    canvas.read();
    std::vector<Rgba> all;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 400; ++x)
            all.push_back(canvas.pixel(x, y));
    }
    return all;
}

int differing(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
    int n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        n += near(a[i], b[i], 0) ? 0 : 1;
    return n;
}

int lit(const std::vector<Rgba>& pixels) {
    int n = 0;
    for (const Rgba& p : pixels)
        n += p.r > 128 ? 1 : 0;
    return n;
}

// Latin, Greek and Cyrillic letters are drawn from the font; what it lacks is the visible mark.
// ASCII keeps its pixels whatever else the atlas takes in.
TEST_F(FontDrawing, LettersOfEveryScriptTheFontHoldsAreDrawn) {
    const GlyphAtlas* atlas = atlas_for_size(font, canvas.renderer(), 32);
    ASSERT_NE(atlas, nullptr);
    const std::vector<Rgba> ascii = pixels_of(canvas, atlas, "Zoe AB");
    const std::vector<Rgba> mark = pixels_of(canvas, atlas, "\xEF\xBF\xBD");
    EXPECT_GT(lit(mark), 20);
    struct Row {
        const char* name;
        const char* text;
    };
    const Row letters[] = {
        {"Latin-1", "\xC3\x9C\xC3\xAF\xC3\xB6"},   // Üïö
        {"Latin Extended-A", "\xC5\x81\xC5\x91"},  // Łő
        {"Latin Extended-B", "\xC7\x8D\xC8\x98"},  // Ǎș
        {"Greek", "\xCE\xA9\xCE\xBB"},             // Ωλ
        {"Cyrillic", "\xD0\x96\xD1\x8F"},          // Жя
    };
    for (const Row& row : letters) {
        SCOPED_TRACE(row.name);
        const std::vector<Rgba> drawn = pixels_of(canvas, atlas, row.text);
        EXPECT_GT(lit(drawn), 20);
        EXPECT_GT(differing(drawn, mark), 0);
    }
    // Characters the font lacks: one mark each, the same mark.
    EXPECT_EQ(differing(pixels_of(canvas, atlas, "\xF4\x8F\xBF\xBD"), mark), 0);
    EXPECT_EQ(differing(pixels_of(canvas, atlas, "\xC3"), mark), 0);
    EXPECT_EQ(differing(pixels_of(canvas, atlas, "Zoe AB"), ascii), 0);
}

// A flood of characters fills the first texture and adds pages; what was drawn before draws
// the same, the pages stay bounded, and measures still match the drawing.
TEST_F(FontDrawing, AFullAtlasAddsPagesWithinABound) {
    const GlyphAtlas* atlas = atlas_for_size(font, canvas.renderer(), 200);
    ASSERT_NE(atlas, nullptr);
    const std::vector<Rgba> first = pixels_of(canvas, atlas, "A\xD0\x96");
    std::string flood;
    for (uint32_t cp = 0x100; cp < 0x100 + 600; ++cp) {
        flood += static_cast<char>(0xC0 | (cp >> 6));
        flood += static_cast<char>(0x80 | (cp & 0x3F));
    }
    const float width = text_width(atlas, flood);
    EXPECT_FLOAT_EQ(draw_text(atlas, canvas.renderer(), 0, 60, flood, {1, 1, 1, 1}), width);
    // Each character where it shows (a glyph off the canvas is not placed).
    for (size_t at = 0; at < flood.size(); at += 2)
        draw_text(atlas, canvas.renderer(), 0, 60, flood.substr(at, 2), {1, 1, 1, 1});
    EXPECT_GE(atlas->pages.size(), 2u);
    EXPECT_LE(atlas->pages.size(), static_cast<size_t>(kMaxExtraPages));
    EXPECT_EQ(differing(pixels_of(canvas, atlas, "A\xD0\x96"), first), 0);
    EXPECT_FLOAT_EQ(text_width(atlas, flood), width);
}

// A text of thousands of distinct characters costs the atlas only what shows of it: measuring
// renders nothing, drawing places what lands on the canvas. Past the pages' bound every further
// character draws the mark within its own advance, so measures still match the drawing.
TEST_F(FontDrawing, ALongTextCostsOnlyWhatShows) {
    const GlyphAtlas* atlas = atlas_for_size(font, canvas.renderer(), 24);
    ASSERT_NE(atlas, nullptr);
    std::string flood;  // every two-byte letter and symbol, Latin to the end of Cyrillic and beyond
    for (uint32_t cp = 0xA0; cp < 0x800; ++cp) {
        flood += static_cast<char>(0xC0 | (cp >> 6));
        flood += static_cast<char>(0x80 | (cp & 0x3F));
    }
    const float width = text_width(atlas, flood);
    EXPECT_GT(width, 4000);
    EXPECT_TRUE(atlas->pages.empty());
    EXPECT_FLOAT_EQ(draw_text(atlas, canvas.renderer(), 10, 60, flood, {1, 1, 1, 1}), width);
    EXPECT_TRUE(atlas->pages.empty()) << "glyphs off the canvas were placed";
    // The same text drawn again from further left shows (and places) its later characters.
    canvas.clear(0, 0, 0);
    EXPECT_NEAR(draw_text(atlas, canvas.renderer(), 390 - width, 60, flood, {1, 1, 1, 1}), width,
                0.5f);
    canvas.read();
    int shown = 0;
    for (int x = 300; x < 400; ++x)
        shown += canvas.pixel(x, 55).r > 128 ? 1 : 0;
    EXPECT_GT(shown, 0) << "the end of the text is not drawn";
}

// A full atlas still draws: a character past the pages' bound shows the mark in its own advance.
TEST_F(FontDrawing, PastThePagesBoundCharactersDrawTheMark) {
    const GlyphAtlas* atlas = atlas_for_size(font, canvas.renderer(), 380);
    ASSERT_NE(atlas, nullptr);
    std::vector<std::string> letters;
    for (uint32_t cp = 0x100; cp < 0x800; ++cp) {
        std::string letter;
        letter += static_cast<char>(0xC0 | (cp >> 6));
        letter += static_cast<char>(0x80 | (cp & 0x3F));
        letters.push_back(letter);
    }
    size_t after_full = 0;
    for (const std::string& letter : letters) {
        const float width = text_width(atlas, letter);
        ASSERT_FLOAT_EQ(draw_text(atlas, canvas.renderer(), 0, 90, letter, {1, 1, 1, 1}), width);
        if (atlas->pages.size() == static_cast<size_t>(kMaxExtraPages) && ++after_full == 60) break;
    }
    ASSERT_EQ(after_full, 60u) << "the pages never filled";
    // The last letters found no room: each still draws something where it shows.
    const std::vector<Rgba> last = pixels_of(canvas, atlas, letters.back());
    EXPECT_GT(lit(last), 20);
}

// A CJK font of Debian's fonts-wqy-microhei, seen from either build.
std::filesystem::path debian_cjk_font() {
#ifdef _WIN32
    return "Z:\\usr\\share\\fonts\\truetype\\wqy\\wqy-microhei.ttc";
#else
    return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
#endif
}

// What the launcher's font lacks comes from the first usable fallback font, read only once a
// character is missing.
TEST_F(FontDrawing, CharactersTheFontLacksComeFromAFallbackFont) {
    const std::filesystem::path cjk = debian_cjk_font();
    if (!std::filesystem::exists(cjk)) GTEST_SKIP() << "no " << cjk.string();
    set_fallback_fonts(font, {test_file("missing.ttf"), test_file("notafont.ttf"), cjk});
    const GlyphAtlas* atlas = atlas_for_size(font, canvas.renderer(), 32);
    ASSERT_NE(atlas, nullptr);
    const std::vector<Rgba> mark = pixels_of(canvas, atlas, "\xEF\xBF\xBD");
    pixels_of(canvas, atlas, "Caf\xC3\xA9 \xCE\xA9");
    EXPECT_TRUE(font.fallbacks.empty()) << "a fallback was read for letters the font has";
    const char* island = "\xE5\xB3\xB6";  // 島
    const std::vector<Rgba> drawn = pixels_of(canvas, atlas, island);
    EXPECT_GT(lit(drawn), 30);
    EXPECT_GT(differing(drawn, mark), 0);
    ASSERT_EQ(font.fallbacks.size(), 3u);
    EXPECT_EQ(font.fallbacks[0], nullptr);
    EXPECT_EQ(font.fallbacks[1], nullptr);
    EXPECT_NE(font.fallbacks[2], nullptr);
    EXPECT_FLOAT_EQ(text_width(atlas, island),
                    draw_text(atlas, canvas.renderer(), 0, 60, island, {1, 1, 1, 1}));
    // Still none for a character no font has.
    EXPECT_EQ(differing(pixels_of(canvas, atlas, "\xF4\x8F\xBF\xBD"), mark), 0);
}

// A glyph measured but not yet drawn is drawn from the fonts there are when it is: after the
// font moved, and after the fallbacks changed (then measured again, as a mark here).
TEST_F(FontDrawing, AGlyphMeasuredBeforeTheFontsChangeDrawsFromTheFontsThere) {
    const GlyphAtlas* atlas = atlas_for_size(font, canvas.renderer(), 32);
    ASSERT_NE(atlas, nullptr);
    const std::vector<Rgba> zhe = pixels_of(canvas, atlas, "\xD0\x96");
    Font other;
    ASSERT_TRUE(load_font(other, files({"font.ttf"})));
    const GlyphAtlas* measured = atlas_for_size(other, canvas.renderer(), 32);
    ASSERT_NE(measured, nullptr);
    const float width = text_width(measured, "\xD0\x96\xD1\x8F");
    Font moved(std::move(other));
    const GlyphAtlas* after_move = atlas_for_size(moved, canvas.renderer(), 32);
    EXPECT_FLOAT_EQ(text_width(after_move, "\xD0\x96\xD1\x8F"), width);
    EXPECT_EQ(differing(pixels_of(canvas, after_move, "\xD0\x96"), zhe), 0);

    const std::filesystem::path cjk = debian_cjk_font();
    if (!std::filesystem::exists(cjk)) GTEST_SKIP() << "no " << cjk.string();
    const char* island = "\xE5\xB3\xB6";
    set_fallback_fonts(moved, {cjk});
    const float from_fallback = text_width(after_move, island);
    set_fallback_fonts(moved, {});
    const std::vector<Rgba> mark = pixels_of(canvas, after_move, "\xEF\xBF\xBD");
    EXPECT_EQ(differing(pixels_of(canvas, after_move, island), mark), 0);
    EXPECT_NE(text_width(after_move, island), from_fallback);
}

// A font without U+FFFD (and no fallback) still draws a visible mark: an open box.
TEST(FontMark, AFontWithoutTheReplacementCharacterDrawsABox) {
#ifdef _WIN32
    const std::filesystem::path otf =
        "Z:\\usr\\share\\fonts\\opentype\\urw-base35\\NimbusSans-Regular.otf";
#else
    const std::filesystem::path otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
#endif
    SoftwareCanvas canvas(400, 100);
    ASSERT_TRUE(canvas.ok());
    Font font;
    if (!load_font(font, {otf})) GTEST_SKIP() << "no " << otf.string();
    if (font.check.glyph(kReplacementMark) != 0) GTEST_SKIP() << "the font has U+FFFD";
    const GlyphAtlas* atlas = atlas_for_size(font, canvas.renderer(), 32);
    ASSERT_NE(atlas, nullptr);
    const std::vector<Rgba> box = pixels_of(canvas, atlas, "\xE5\xB3\xB6");
    EXPECT_GT(lit(box), 40);
    EXPECT_GT(text_width(atlas, "\xE5\xB3\xB6"), 0);
    EXPECT_EQ(differing(pixels_of(canvas, atlas, "\xFF"), box), 0);
    EXPECT_GT(lit(pixels_of(canvas, atlas, "\xD0\x96")), 20);  // its Cyrillic, from CFF outlines
}

TEST_F(FontDrawing, TextIsDrawnFromThePenOnTheBaselineInItsColour) {
    const GlyphAtlas* atlas = atlas_for_size(font, canvas.renderer(), 40);
    ASSERT_NE(atlas, nullptr);
    float width = draw_text(atlas, canvas.renderer(), 20, 60, "HH", {1, 0.5f, 0, 1});
    canvas.read();
    // Strong pixels of the colour above the baseline and within the advance; none below it or
    // left of the pen.
    int inside = canvas.count(20, 25, 20 + static_cast<int>(width), 60, {255, 128, 0, 255}, 3);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(canvas.count(0, 62, 400, 100, {0, 0, 0, 255}, 0), 400 * 38);
    EXPECT_EQ(canvas.count(0, 0, 20, 100, {0, 0, 0, 255}, 0), 20 * 100);
    EXPECT_EQ(canvas.count(22 + static_cast<int>(width), 0, 400, 100, {0, 0, 0, 255}, 0),
              (378 - static_cast<int>(width)) * 100);
}

TEST_F(FontDrawing, SkippedBytesCloseUp) {
    const GlyphAtlas* atlas = atlas_for_size(font, canvas.renderer(), 24);
    ASSERT_NE(atlas, nullptr);
    draw_text(atlas, canvas.renderer(), 10, 30, "AB", {1, 1, 1, 1});
    draw_text(atlas, canvas.renderer(), 10, 80,
              "A\t\r\n\x7F\xC2\x9B"
              "B",
              {1, 1, 1, 1});
    canvas.read();
    int differing = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 400; ++x)
            differing += near(canvas.pixel(x, y), canvas.pixel(x, y + 50), 0) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
