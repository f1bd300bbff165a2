#include "draw/font.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST_F(FontDrawing, WidthsCountPrintableAsciiOnly) {
    const GlyphAtlas* atlas = atlas_for_size(font, canvas.renderer(), 30);
    ASSERT_NE(atlas, nullptr);
    float a = text_width(atlas, "A");
    float b = text_width(atlas, "B");
    ASSERT_GT(a, 0);
    struct Row {
        const char* text;
        float want;
    };
    const Row rows[] = {
        {"", 0},
        {"AB", a + b},
        {"\tA\r\nB", a + b},  // control bytes are skipped, no new line
        {"A\xc3\xa9"
         "B",
         a + b},  // UTF-8 of an accented letter: only the ASCII is measured
        {"A\x7f", a},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_FLOAT_EQ(text_width(atlas, row.text), row.want);
    }
    EXPECT_FLOAT_EQ(draw_text(atlas, canvas.renderer(), 10, 50,
                              "A\xc3\xa9"
                              "B",
                              {1, 1, 1, 1}),
                    a + b);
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
    draw_text(atlas, canvas.renderer(), 10, 80, "A\xc3\xa9\nB", {1, 1, 1, 1});
    canvas.read();
    int differing = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 400; ++x)
            differing += near(canvas.pixel(x, y), canvas.pixel(x, y + 50), 0) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
