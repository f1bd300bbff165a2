#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "draw/font.h"
#include "draw/render_fixture.h"
#include "menu/frame_layout.h"
#include "menu/menu_list.h"
#include "menu/refresh.h"
#include "menu/status_block.h"
#include "menu_fixture.h"

namespace {

// The test font's 20-pixel atlas, which the shortening measures with.
class TextFit : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(canvas.ok());
        ASSERT_TRUE(load_font(font, {test_file("font.ttf")}));
        atlas = atlas_for_size(font, canvas.renderer(), 20);
        ASSERT_NE(atlas, nullptr);
    }
    SoftwareCanvas canvas{64, 64};
    Font font;
    const GlyphAtlas* atlas = nullptr;
};

TEST_F(TextFit, ShortensWithDotsToTheWidth) {
    const std::string long_text = "Found: D:\\Downloads\\Vorrin base game dump.gpa";
    const float full = text_width(atlas, long_text);
    const float dots = text_width(atlas, "...");

    struct Row {
        const char* name;
        std::string text;
        float max;
        const char* want;  // nullptr: shortened, checked below
    };
    const Row rows[] = {
        {"fits", "1080p", 200, "1080p"},
        {"exactly fits", long_text, full, long_text.c_str()},
        {"no maximum", long_text, 0, long_text.c_str()},
        {"negative maximum", long_text, -5, long_text.c_str()},
        {"shortened", long_text, full / 2, nullptr},
        // Never wider than the room, never longer than the text: where not even one byte
        // and "..." fit, the bytes that fit, without dots.
        {"no room at all", long_text, 1, ""},
        {"a short text", "Off", text_width(atlas, "Of") + 0.1f, "Of"},
        {"four bytes", "ABCD", text_width(atlas, "A...") + 0.1f, "A..."},
        {"five bytes", "ABCDE", text_width(atlas, "A...") + 0.1f, "A..."},
        // Bad bytes draw a mark each, and are measured as drawn.
        {"bad bytes", std::string(300, '\xC3'), 120, nullptr},
        // Cut between characters, never inside one.
        {"letters beyond ASCII",
         "Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
         text_width(atlas, "Caf\xC3\xA9 \xC3\x9C...") + 0.1f, "Caf\xC3\xA9 \xC3\x9C..."},
        {"CJK", "\xE5\xB2\x9B\xE5\xB1\xBF\xE7\x9A\x84\xE5\xAD\x98\xE6\xA1\xA3", 60, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string got = text_fit(atlas, row.text, row.max);
        if (row.want) {
            EXPECT_EQ(got, row.want);
            continue;
        }
        if (text_width(atlas, row.text) <= row.max) {
            EXPECT_EQ(got, row.text);
            continue;
        }
        ASSERT_GE(got.size(), 7u);
        ASSERT_EQ(got.substr(got.size() - 3), "...");
        std::string kept = got.substr(0, got.size() - 3);
        EXPECT_EQ(row.text.compare(0, kept.size(), kept), 0);
        EXPECT_LE(text_width(atlas, got), row.max);
        // The longest copy that fits: one character more would not.
        uint32_t cp = 0;
        const size_t next = next_character(std::string_view(row.text).substr(kept.size()), cp);
        std::string one_more = row.text.substr(0, kept.size() + next) + "...";
        EXPECT_GT(text_width(atlas, one_more), row.max);
        EXPECT_GT(text_width(atlas, got), row.max - 2 * dots);
    }
    EXPECT_EQ(text_fit(nullptr, long_text, 10), long_text);  // no font: nothing is measured
}

// Shortening that keeps what matters: the end of a line (the install line's percent and time
// left, a verdict's code), or the end of a file name beside its start.
TEST_F(TextFit, KeepsTheEndThatMatters) {
    const std::string line =
        "Building the game from your own files  -  42 %  -  about 31 minutes left";
    const std::string tail = "  -  42 %  -  about 31 minutes left";
    const float tail_width = text_width(atlas, tail);

    struct Row {
        const char* name;
        float max;
        const char* want;  // nullptr: shortened before the kept end, checked below
    };
    const Row rows[] = {
        {"fits", text_width(atlas, line), nullptr},
        {"the step gives way", tail_width + text_width(atlas, "Build..."), nullptr},
        // Not even a byte of the step beside the end: shortened at its end, never wider.
        {"no room for the step", tail_width, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string got = text_fit_keeping_end(atlas, line, row.max, tail.size());
        EXPECT_LE(text_width(atlas, got), row.max);
        EXPECT_LE(got.size(), line.size());
        if (row.max >= text_width(atlas, line)) {
            EXPECT_EQ(got, line);
        } else if (row.max > tail_width + text_width(atlas, "B...")) {
            EXPECT_TRUE(got.ends_with("..." + tail)) << got;
            EXPECT_TRUE(got.starts_with("Build")) << got;
        } else {
            EXPECT_TRUE(got.ends_with("...")) << got;
        }
    }

    // Two files that differ only at their end stay apart, each no wider than the room.
    const std::string base = "Found: Vorrin Sunmere [0100A3D008C9A000][v0].pkg";
    const std::string update = "Found: Vorrin Sunmere [0100A3D008C9A000][v131072].pkg";
    const float room = text_width(atlas, base) / 2;
    const std::string a = text_fit_middle(atlas, base, room);
    const std::string b = text_fit_middle(atlas, update, room);
    EXPECT_NE(a, b);
    for (const auto& [got, full] : {std::pair{a, base}, std::pair{b, update}}) {
        SCOPED_TRACE(full);
        EXPECT_LE(text_width(atlas, got), room);
        EXPECT_LT(got.size(), full.size());
        EXPECT_TRUE(got.starts_with("Found: V")) << got;
        EXPECT_TRUE(got.ends_with("].pkg")) << got;
        EXPECT_NE(got.find("..."), std::string::npos) << got;
    }
    EXPECT_EQ(text_fit_middle(atlas, base, text_width(atlas, base)), base);
}

TEST(ListGeometry, PlacesAtTheCanvasSize) {
    LauncherState s;
    s.rows.resize(5);
    s.page = MenuPage::More;
    s.page_fade = 0.5f;
    s.focused_row = 1;
    s.focus_glide = 1.5f;
    lay_out_frame(s, 1600, 900);  // L 136, R 808, pitch 0.075, size 0.046
    const FrameLayout& l = s.layout;
    ASSERT_EQ(l.rows.size(), 5u);
    EXPECT_FLOAT_EQ(l.rows[0].label_x, 136 + 0.5f * 27);  // sliding in from the right
    EXPECT_FLOAT_EQ(l.rows[0].baseline, 0.43f * 900);
    EXPECT_FLOAT_EQ(l.rows[1].baseline, (0.075f + 0.43f) * 900);

    EXPECT_FLOAT_EQ(l.marker_left_x, 91 - 13.5f);
    EXPECT_FLOAT_EQ(l.marker_right_x, 808 + 13.5f);
    EXPECT_FLOAT_EQ(l.marker_y, (1.5f * 0.075f + 0.43f) * 900 - 0.36f * 0.046f * 900);
    EXPECT_FLOAT_EQ(l.marker_size, 30.6f);
    EXPECT_FLOAT_EQ(l.marker_stroke, 3.78f);
    EXPECT_FLOAT_EQ(pulse_alpha(0, 0.5f), 0.85f * 0.5f);

    KeyboardCard c = keyboard_card(1600, 900);
    EXPECT_FLOAT_EQ(c.width, 576);
    EXPECT_FLOAT_EQ(c.x, 912);
    EXPECT_FLOAT_EQ(c.y, 153);
    EXPECT_FLOAT_EQ(c.step, 39.6f);
    EXPECT_FLOAT_EQ(c.height, 13.2f * 39.6f);
    EXPECT_FLOAT_EQ(keyboard_card(1000, 900).width, 360);

    ShaderBadge b = shader_badge(1600, 900, 200);
    EXPECT_FLOAT_EQ(b.width, 99 + 200);
    EXPECT_FLOAT_EQ(b.x, 1600 - 299 - 27);
    EXPECT_FLOAT_EQ(b.y, 27);
    EXPECT_FLOAT_EQ(b.height, 61.2f);
}

// The list drawn on a black 1600 x 900 canvas with the test font.
class ListPixels : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        draw_into(canvas);
        state->page_fade = 1;
    }
    void draw() {
        state->focus_glide = static_cast<float>(state->focused_row);
        lay_out_frame(*state, 1600, 900);
        canvas.clear(0, 0, 0);
        draw_menu_list(*state);
        draw_page_extras(*state);
        canvas.read();
    }
    int lit(int x0, int y0, int x1, int y1) const {
        return (x1 - x0) * (y1 - y0) - canvas.count(x0, y0, x1, y1, {0, 0, 0, 255}, 30);
    }
    // Right-most column of [x0, x1) with a lit pixel in rows [y0, y1); -1 when none.
    int right_edge(int x0, int x1, int y0, int y1) const {
        for (int x = x1 - 1; x >= x0; --x) {
            if (lit(x, y0, x + 1, y1) > 0) return x;
        }
        return -1;
    }
    int left_edge(int x0, int x1, int y0, int y1) const {
        for (int x = x0; x < x1; ++x) {
            if (lit(x, y0, x + 1, y1) > 0) return x;
        }
        return -1;
    }

    SoftwareCanvas canvas{1600, 900};
};

TEST_F(ListPixels, RowsValuesAndChevrons) {
    const std::string too_long =
        "A value far too long to stand beside its label in the list, even where the list "
        "takes the whole width of the window: it has to end in three dots somewhere";
    struct Case {
        const char* name;
        std::string long_value;
        int right;  // the list's right bound
    };
    // Values that fit keep the list at L + 0.42 W; one that does not widens it into the free
    // room up to the chevron's room inside the window (W - 0.045 H), and is shortened there.
    const Case cases[] = {
        {"values fit", "Fits beside", 808},
        {"a value too long", too_long, 1559},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->rows = {{"SHORT", "On", RowAction::ShowsValue},
                       {"A LABEL", c.long_value, RowAction::ShowsValue},
                       {"BACK", "", RowAction::Back}};
        state->focused_row = 1;
        draw();
        const int pitch = static_cast<int>(0.075f * 900);
        const int y0 = static_cast<int>(0.43f * 900);
        const int value_end = c.right - 27;
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            int base = y0 + k * pitch;
            // Values end 0.03 H inside the right bound, long or short (the chevron starts
            // 0.017 H inside it).
            int end = right_edge(400, c.right - 15, base - 30, base + 2);
            EXPECT_NEAR(end, value_end, 4);
            // The label starts at the content edge.
            EXPECT_NEAR(left_edge(100, 400, base - 30, base + 2), 136, 4);
        }
        const float label_end =
            136 +
            text_width(atlas_for_size(state->font, canvas.renderer(), 0.046f * 900), "A LABEL");
        int value_start = left_edge(static_cast<int>(label_end) + 1, c.right - 15, y0 + pitch - 30,
                                    y0 + pitch + 2);
        if (c.long_value == too_long) {
            // Shortened to the room from its label to the right bound less 0.08 H, ending 0.03 H
            // inside that bound: about 0.05 H stays between label and value.
            EXPECT_GE(value_start, label_end + 45 - 3);
            EXPECT_LE(value_start, label_end + 45 + 40);
        } else {
            EXPECT_GT(value_start, label_end + 45);
        }

        // Chevrons beside row 1 only, just outside the list bounds.
        const int marker_y = y0 + pitch - static_cast<int>(0.36f * 0.046f * 900);
        EXPECT_GT(lit(70, marker_y - 16, 110, marker_y + 16), 40);
        EXPECT_GT(lit(c.right - 18, marker_y - 16, c.right + 22, marker_y + 16), 40);
        EXPECT_EQ(lit(60, y0 - 40, 115, y0 + 5), 0);
        EXPECT_EQ(lit(c.right - 23, y0 - 40, c.right + 32, y0 + 5), 0);
        // Nothing right of the list: no card and no badge on this page without a build.
        if (c.right + 42 < 1600) {
            EXPECT_EQ(lit(c.right + 42, 0, 1600, 900), 0);
        }
    }
}

// The one row of a page stands at the largest text size, 0.046 H: its label as wide as the
// font makes it at that size, to a few pixels (a text 5 % larger is some 16 pixels wider).
TEST_F(ListPixels, OneRowAtTheLargestSize) {
    const std::string label = "STOP THE INSTALL";
    state->rows = {{label, "You can go on later", RowAction::StopInstall}};
    draw();
    const int y = static_cast<int>(0.43f * 900);
    const int top = y - 60, bottom = y + 12;
    const int left = left_edge(100, 800, top, bottom);
    // The label ends where the gap before its value begins: wider than any space between words.
    int right = left;
    for (int x = left; x < right + 30 && x < 1600; ++x) {
        if (lit(x, top, x + 1, bottom) > 0) right = x;
    }
    const float width =
        text_width(atlas_for_size(state->font, canvas.renderer(), 0.046f * 900), label);
    EXPECT_NEAR(left, 136, 3);
    EXPECT_NEAR(right + 1 - left, width, 4);
    // Capitals stand on the baseline.
    int lowest = -1;
    for (int row = bottom; row > top && lowest < 0; --row) {
        if (lit(left, row, right + 1, row + 1) > 0) lowest = row;
    }
    EXPECT_NEAR(lowest, y, 1);
}

TEST_F(ListPixels, FadedOutPageDrawsNothing) {
    state->rows = {{"PLAY", "Running", RowAction::Play}, {"QUIT", "", RowAction::Quit}};
    state->page_fade = 0;
    draw();
    EXPECT_EQ(lit(0, 0, 1600, 900), 0);
}

TEST_F(ListPixels, KeyboardCardAndShaderBadge) {
    show(MenuPage::Controls);
    draw();
    // 0.7 of the accent orange over black, one pixel wide; the dark inside.
    canvas.expect_pixels({{912, 400, {172, 123, 53, 255}},
                          {914, 400, {33, 25, 14, 255}},  // the dark inside over the orange
                          {1486, 400, {172, 123, 53, 255}}},
                         12);
    EXPECT_EQ(lit(1100, 0, 1600, 130), 0);  // no badge without a build

    make_build();
    show(MenuPage::Saves);
    draw();
    EXPECT_EQ(lit(900, 200, 1600, 700), 0);  // the card is only on the controls page
    const float width = text_width(atlas_for_size(state->font, canvas.renderer(), 24.3f),
                                   "Shaders compile the first time you play");
    ShaderBadge b = shader_badge(1600, 900, width);
    canvas.expect_pixels({{static_cast<int>(b.x), 58, {187, 134, 57, 255}},
                          {static_cast<int>(b.x) + 3, 40, {31, 24, 13, 255}}},
                         14);
    // The spinner turns while no shader is cached; a check mark once one is.
    EXPECT_GT(lit(static_cast<int>(b.x) + 27, 45, static_cast<int>(b.x) + 48, 70), 10);
    state->shader_pair_count = 3;
    draw();
    ShaderBadge ready = shader_badge(
        1600, 900,
        text_width(atlas_for_size(state->font, canvas.renderer(), 24.3f), "Shaders ready"));
    EXPECT_GT(ready.x, b.x);
    canvas.expect_pixels({{static_cast<int>(ready.x), 58, {187, 134, 57, 255}}}, 14);
    EXPECT_EQ(lit(static_cast<int>(b.x) - 40, 20, static_cast<int>(ready.x) - 2, 100), 0);
}

// The badge shows what refresh_state last found of the build: laying out a frame reads no file.
using BuildFact = MenuTest;

TEST_F(BuildFact, TheBadgeFollowsTheRefreshedFact) {
    show(MenuPage::Home);
    TestTree::write(tree.work / "vorrin_native.exe", "exe");
    TestTree::write(tree.work / "vorrin_game.dll", "dll");
    lay_out_frame(*state, 1600, 900);
    EXPECT_FALSE(state->layout.badge_shown);
    refresh_state(*state);
    lay_out_frame(*state, 1600, 900);
    EXPECT_TRUE(state->layout.badge_shown);

    std::filesystem::remove(tree.work / "vorrin_game.dll");
    lay_out_frame(*state, 1600, 900);
    EXPECT_TRUE(state->layout.badge_shown);
    refresh_state(*state);
    lay_out_frame(*state, 1600, 900);
    EXPECT_FALSE(state->layout.badge_shown);
}

}  // namespace
