#include "shell/frame_loop.h"

#include <gtest/gtest.h>

#include "shell/state.h"

namespace {

TEST(WindowSize, FromUsableBounds) {
    struct Row {
        bool ok;
        int w, h;
        int want_w, want_h;
    };
    const Row rows[] = {
        {true, 2560, 1400, 1792, 1008},
        {true, 1920, 1040, 1344, 756},
        {true, 1920, 900, 1280, 720},  // the 80 % height limit
        {false, 2560, 1400, 1600, 900},
        {true, 0, 1080, 1600, 900},
        {true, 1920, -1, 1600, 900},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.ok << " " << row.w << "x" << row.h);
        WindowSize s = initial_window_size(row.ok, row.w, row.h);
        EXPECT_EQ(s.width, row.want_w);
        EXPECT_EQ(s.height, row.want_h);
    }
}

TEST(LauncherState, ValuesBeforeTheFirstFrame) {
    // Hit tests of events that arrive before the first frame use these.
    LauncherState s;
    EXPECT_EQ(s.canvas_width, 1600.0f);
    EXPECT_EQ(s.canvas_height, 900.0f);
    EXPECT_FLOAT_EQ(s.list_top, 0.445f);
    EXPECT_FLOAT_EQ(s.row_pitch, 0.06f);
    EXPECT_FLOAT_EQ(s.row_text_size, 0.044f);
    // An unattended install closed before it finishes reports failure.
    EXPECT_EQ(s.auto_exit_code, 1);
    EXPECT_EQ(s.armed_row, -1);
    EXPECT_EQ(s.current_step, -1);
    EXPECT_EQ(s.last_session_minutes, -1);
    EXPECT_TRUE(s.status_ok);
    EXPECT_EQ(s.install_phase, Idle);
    EXPECT_FALSE(s.game_process.running());
    EXPECT_EQ(s.window, nullptr);
}

}  // namespace
