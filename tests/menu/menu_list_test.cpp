/*
 * Checks the arithmetic of the menu list without drawing anything: row pitch and text size from
 * the row count, horizontal bounds for a window's shape, scrolling, the glide and fade steps, and
 * hit testing. The pure layout cases call list_layout directly. The others fill a LauncherState by
 * hand, and most run lay_out_frame on it, which writes the scroll position and list fields that
 * the checks and row_at depend on.
 */
#include "menu/menu_list.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/state.h"
#include "menu/frame_layout.h"
#include "menu/pages.h"

namespace {

TEST(ListLayout, PitchAndTextSizeByRowCount) {
    struct Row {
        int rows;
        bool home;
        float pitch;
        float size;
    };
    // The pitch spreads 0.4 of the height (0.34 on the home page) over the gaps between rows, is
    // capped at 0.075, and counts no more than 14 rows, so 20 come out as 14 do. The text is 0.78
    // of the pitch, capped at 0.046: 7 rows would give 0.052 and hit the cap, 7 on the home page
    // give 0.0442 and do not.
    const Row rows[] = {
        {7, true, 0.34f / 6, 0.78f * 0.34f / 6},
        {7, false, 0.4f / 6, 0.046f},
        {14, false, 0.4f / 13, 0.78f * 0.4f / 13},
        {20, false, 0.4f / 13, 0.78f * 0.4f / 13},
        {3, false, 0.075f, 0.046f},
        {2, true, 0.075f, 0.046f},
        {1, false, 0, 0.046f},  // one row: no pitch, the largest size
        {0, false, 0, 0.046f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rows << " rows, home " << row.home);
        ListLayout l = list_layout(1600, 900, row.rows, row.home);
        EXPECT_FLOAT_EQ(l.row_pitch, row.pitch);
        EXPECT_FLOAT_EQ(l.row_text_size, row.size);
        EXPECT_FLOAT_EQ(l.list_top, 0.43f);
    }
}

TEST(ListLayout, HorizontalBounds) {
    struct Row {
        float w, h;
        float left, list_left, right;
    };
    // The list's left bound lies 0.05 of the sizing height left of the content: 136 - 45 = 91 at
    // 900, 81.6 - 27 = 54.6 at 540.
    const Row rows[] = {
        {1600, 900, 136, 91, 136 + 672},  // 0.085 W and 0.42 W win
        // A window taller than 16:9 sizes by the 16:9 height of its width (540): 0.085 W.
        {960, 900, 81.6f, 54.6f, 81.6f + 403.2f},
        {2400, 900, 204, 159, 204 + 720},  // a wide one: 0.8 H
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.w << "x" << row.h);
        ListLayout l = list_layout(row.w, row.h, 5, false);
        EXPECT_FLOAT_EQ(l.content_left, row.left);
        EXPECT_FLOAT_EQ(l.list_left, row.list_left);
        EXPECT_FLOAT_EQ(l.list_right, row.right);
    }
}

TEST(ListLayout, ScrollWindowKeepsTheFocusVisible) {
    LauncherState s;
    s.page = MenuPage::Settings;
    s.rows.resize(20);
    struct Step {
        int focus;
        int first;
    };
    // Down to the last row, then up: the window follows one row at a time.
    const Step steps[] = {{0, 0}, {13, 0}, {14, 1}, {19, 6}, {6, 6}, {5, 5}, {0, 0}};
    // The steps share one state because first_visible_row carries over: focus 6 keeps the window
    // at 6 here, while a fresh state would stay at 0.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.focus);
        s.focused_row = step.focus;
        lay_out_frame(s, 1600, 900);
        EXPECT_EQ(s.first_visible_row, step.first);
    }
    EXPECT_FLOAT_EQ(s.row_pitch, 0.4f / 13);
    EXPECT_FLOAT_EQ(s.content_left, 136);

    // A page that shrinks under a scrolled window.
    s.focused_row = 19;
    lay_out_frame(s, 1600, 900);
    s.rows.resize(5);
    s.focused_row = 4;
    lay_out_frame(s, 1600, 900);
    EXPECT_EQ(s.first_visible_row, 0);
}

TEST(ListAnimations, GlideAndFade) {
    LauncherState s;
    s.focused_row = 4;
    step_list_animations(s, 0.05f);
    // At 18 per second, 0.05 s leaves e^-0.9 of the way to go, so the glide stands at about 2.37.
    // The fade gains 5.5 per second and stops at 1, not at 1.375.
    EXPECT_FLOAT_EQ(s.focus_glide, 4 - 4 * std::exp(-0.9f));
    EXPECT_FLOAT_EQ(s.page_fade, 0.275f);
    step_list_animations(s, 0.1f);
    EXPECT_FLOAT_EQ(s.page_fade, 0.825f);
    step_list_animations(s, 0.1f);
    EXPECT_FLOAT_EQ(s.page_fade, 1.0f);
    for (int i = 0; i < 20; ++i)
        step_list_animations(s, 0.1f);
    EXPECT_NEAR(s.focus_glide, 4, 1e-4);
    s.focused_row = 0;
    step_list_animations(s, 0.1f);
    EXPECT_LT(s.focus_glide, 1);
    EXPECT_GT(s.focus_glide, 0);
}

TEST(ListHitTest, ALoneRowCanBeClicked) {
    LauncherState s;
    s.rows.resize(1);
    lay_out_frame(s, 1600, 900);
    const FrameLayout& l = s.layout;
    // A lone row has no spacing to divide by, so its text size, 41.4 pixels here, has to bound the
    // hit.
    ASSERT_EQ(l.row_pitch, 0);
    float y = 0.43f * 900;
    EXPECT_EQ(row_at(s, l.content_left, y - 5), 0);
    EXPECT_EQ(row_at(s, l.content_left, y - 0.5f * 0.046f * 900), 0);
    EXPECT_EQ(row_at(s, l.content_left, y + 30), -1);
}

// Before the first frame the state holds the 16:9 window's list; from then on, the frame's.
TEST(ListFields, StartAtTheWindowsDefaultsThenFollowTheFrame) {
    LauncherState s;
    EXPECT_EQ(s.canvas_width, 1600);
    EXPECT_EQ(s.canvas_height, 900);
    EXPECT_FLOAT_EQ(s.list_top, 0.445f);
    EXPECT_FLOAT_EQ(s.row_pitch, 0.06f);
    EXPECT_FLOAT_EQ(s.row_text_size, 0.044f);
    s.rows.resize(3);
    s.page = MenuPage::More;
    lay_out_frame(s, 1280, 720);
    const FrameLayout& l = s.layout;
    EXPECT_EQ(s.canvas_width, 1280);
    EXPECT_EQ(s.canvas_height, 720);
    EXPECT_EQ(s.content_left, l.content_left);
    EXPECT_EQ(s.list_left, l.list_left);
    EXPECT_EQ(s.list_right, l.list_right);
    // The state holds vertical values as fractions of the height, the layout holds pixels: 0.43
    // becomes 309.6 at 720.
    EXPECT_FLOAT_EQ(s.list_top, 0.43f);
    EXPECT_FLOAT_EQ(s.row_pitch, 0.075f);  // three rows: the cap
    EXPECT_FLOAT_EQ(s.row_text_size, 0.046f);
    EXPECT_FLOAT_EQ(l.list_top, 0.43f * 720);
    EXPECT_FLOAT_EQ(l.row_pitch, 0.075f * 720);
}

TEST(ListHitTest, BeforeTheFirstFrameNothingIsHit) {
    // The layout fields still hold their start values (no list bounds yet).
    LauncherState s;
    s.rows.resize(7);
    EXPECT_EQ(row_at(s, 136, 0.445f * 900), -1);
}

}  // namespace
