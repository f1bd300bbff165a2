/*
 * Feeds hand-built SDL events to handle_event and checks what they change in the menu's state: the
 * focused row, the armed row, the page, the row values and the request to quit. Sticks take a
 * second path: an axis event stores a position, and step_sticks turns it into moves as time
 * passes. Tests that compute mouse coordinates open a page first, because that lays out the frame
 * they measure from. Another group starts SDL's video and gamepad subsystems to work with a real
 * window and with virtual controllers, whose events come through SDL's own queue.
 */
#include "shell/input.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "base/state.h"
#include "menu/actions.h"
#include "menu/frame_layout.h"
#include "menu/menu_fixture.h"
#include "menu/menu_list.h"
#include "menu/pages.h"

namespace {

namespace fs = std::filesystem;

// SDL sets the repeat flag on the key-downs it sends while a key is held, so this argument tells a
// held key from a fresh press. Fields not set here stay zero, so no modifier is down.
SDL_Event key_event(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = key;
    e.key.down = true;
    e.key.repeat = repeat;
    return e;
}

// Position and relative motion are separate arguments, so a test can put the pointer over a row
// with xrel and yrel both 0, as though it had not moved.
SDL_Event mouse_motion(float x, float y, float xrel, float yrel) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}

// The down flag is derived from the type, so a release built here cannot claim that the button is
// still held.
SDL_Event mouse_button(SDL_EventType type, uint8_t button, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event gamepad_button(SDL_GamepadButton button) {
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    e.gbutton.button = static_cast<uint8_t>(button);
    e.gbutton.down = true;
    return e;
}

class InputTest : public MenuTest {
  protected:
    void SetUp() override {
        // The base runs first, so the rows are built from the state as it leaves it.
        MenuTest::SetUp();
        rebuild_rows(*state);
    }
    void send(const SDL_Event& e) { handle_event(*state, e); }
    // The layout has to follow the page change, because row_y and the mouse tests read their
    // coordinates from state->layout. At 1600 by 900 the list shows 14 rows, a number the
    // scrolling check in HitBandsOfTheVisibleRows depends on.
    void open(MenuPage page) {
        change_page(*state, page);
        lay_out_frame(*state, 1600, 900);
    }
    // The baseline of visible row i in pixels.
    float row_y(int i) const {
        // The index counts from the top of the view, not from the start of rows: with
        // first_visible_row at 6, row_y(0) is the baseline of row 6.
        return state->layout.list_top + static_cast<float>(i) * state->layout.row_pitch;
    }
};

// The page has five rows, 0 to 4, so up from 0 gives 4 and down from 4 gives 0. W and S act as the
// up and down arrows. The two D-pad presses start at row 1 and go 1, 0, 4.
TEST_F(InputTest, FocusWrapsAroundWithKeysAndDpad) {
    open(MenuPage::More);
    send(key_event(SDLK_UP));
    EXPECT_EQ(state->focused_row, 4);
    send(key_event(SDLK_DOWN));
    EXPECT_EQ(state->focused_row, 0);
    send(key_event(SDLK_W));
    EXPECT_EQ(state->focused_row, 4);
    send(key_event(SDLK_S));
    send(key_event(SDLK_S));
    EXPECT_EQ(state->focused_row, 1);
    send(gamepad_button(SDL_GAMEPAD_BUTTON_DPAD_UP));
    send(gamepad_button(SDL_GAMEPAD_BUTTON_DPAD_UP));
    EXPECT_EQ(state->focused_row, 4);
    send(gamepad_button(SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    EXPECT_EQ(state->focused_row, 0);
}

TEST_F(InputTest, AMoveDisarmsAndRebuilds) {
    open(MenuPage::More);
    state->focused_row = 2;
    state->armed_row = 2;
    // Writing armed_row by hand changes no text; the prompt appears when the rows are rebuilt. The
    // assertion below proves that it was there, so the later "0 MB" is a real change.
    rebuild_rows(*state);
    ASSERT_EQ(state->rows[2].value, "Press again");
    send(key_event(SDLK_DOWN));
    EXPECT_EQ(state->armed_row, -1);
    EXPECT_EQ(state->rows[2].value, "0 MB");
    send(key_event(SDLK_UP));
    EXPECT_EQ(state->rows[2].value, "0 MB");  // coming back does not re-arm
}

TEST_F(InputTest, OnlyTheArrowsRepeat) {
    open(MenuPage::Home);
    state->focused_row = 2;  // SETTINGS
    // With the repeat flag set, none of the activating keys may open SETTINGS. Otherwise a key
    // held a little too long would act again on the page it has just opened.
    send(key_event(SDLK_RETURN, true));
    send(key_event(SDLK_SPACE, true));
    send(key_event(SDLK_KP_ENTER, true));
    EXPECT_EQ(state->page, MenuPage::Home);
    send(key_event(SDLK_RETURN));
    ASSERT_EQ(state->page, MenuPage::Settings);

    // The keys that go back ignore repeats as well; the fresh BACKSPACE at the end of this test
    // does leave the page.
    send(key_event(SDLK_ESCAPE, true));
    send(key_event(SDLK_BACKSPACE, true));
    EXPECT_EQ(state->page, MenuPage::Settings);

    // The page opens with row 0 focused, so two repeated moves reach row 2, the resolution.
    send(key_event(SDLK_DOWN, true));
    send(key_event(SDLK_S, true));
    EXPECT_EQ(state->focused_row, 2);
    send(key_event(SDLK_RIGHT, true));  // RESOLUTION 1080p -> 1620p
    EXPECT_EQ(state->rows[2].value, "1620p");
    // A and LEFT each step back once: 1620p to 1080p to 720p. The fresh D then steps forward to
    // 1080p.
    send(key_event(SDLK_A, true));
    send(key_event(SDLK_LEFT, true));
    EXPECT_EQ(state->rows[2].value, "720p");
    send(key_event(SDLK_D));
    EXPECT_EQ(state->rows[2].value, "1080p");
    // The file stores a scale rather than a height, with 1.0 for 1080p, and the step has already
    // written it without leaving the page.
    EXPECT_EQ(TestTree::read(paths().graphics_ini), "resolution_scale = 1.0\r\n");

    send(key_event(SDLK_BACKSPACE));
    EXPECT_EQ(state->page, MenuPage::Home);
}

TEST_F(InputTest, ClickStepsBackOrForwardByWhereItLands) {
    open(MenuPage::Settings);
    const float H = state->layout.height;
    // The forward zone starts 0.06 of the layout height left of the list's right edge. The edge
    // itself belongs to it: a click at forward_from steps forward, and one pixel further left
    // steps back.
    const float forward_from = state->layout.list_right - 0.06f * H;
    const float y = row_y(6);  // VOLUME, default System
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, forward_from, y - 1));
    // A single click both moves the focus to the row and steps its value; no first click is needed
    // to select it.
    EXPECT_EQ(state->focused_row, 6);
    EXPECT_EQ(state->rows[6].value, "0 %");
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, forward_from - 1, y - 1));
    EXPECT_EQ(state->rows[6].value, "System");
    // The values form a ring in which System lies between 100 % and 0 %, so one more step back
    // from System wraps to 100 %.
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, state->layout.content_left,
                      y - 1));
    EXPECT_EQ(state->rows[6].value, "100 %");

    // Outside the list's horizontal range, other buttons and releases do nothing.
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT,
                      state->layout.list_left - 0.03f * H - 1, y - 1));
    // The list takes clicks up to 0.03 of the height beyond either edge. The extra pixel puts this
    // click just outside, while HitBandsOfTheVisibleRows checks that the margin's end still hits.
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT,
                      state->layout.list_right + 0.03f * H + 1, y - 1));
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT, forward_from, y - 1));
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, forward_from, y - 1));
    EXPECT_EQ(state->rows[6].value, "100 %");

    // A row that is not adjustable is activated: BACK.
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, forward_from, row_y(13) - 1));
    EXPECT_EQ(state->page, MenuPage::Home);
}

// A row's band runs from 0.75 of the pitch above its baseline to 0.25 below. That is one full
// pitch, so neighbouring bands meet without a gap: row 1 starts at row_y(1) - 0.75p, which is
// row_y(0) + 0.25p, where row 0 ends. Above the first row and below the last, row_at returns -1.
TEST_F(InputTest, HitBandsOfTheVisibleRows) {
    open(MenuPage::More);
    const float H = state->layout.height;
    const float p = state->layout.row_pitch;
    const float x = state->layout.content_left;
    struct Row {
        float y;
        int want;
    };
    // Each probe stays half a pixel from a band's edge, so float rounding cannot decide which side
    // it falls on.
    const Row rows[] = {
        {row_y(0) - 0.75f * p + 0.5f, 0},  {row_y(0) + 0.25f * p - 0.5f, 0},
        {row_y(0) - 0.75f * p - 0.5f, -1}, {row_y(1), 1},
        {row_y(4) + 0.25f * p - 0.5f, 4},  {row_y(4) + 0.25f * p + 0.5f, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.y);
        EXPECT_EQ(row_at(*state, x, row.y), row.want);
    }
    EXPECT_EQ(row_at(*state, state->layout.list_left - 0.03f * H, row_y(1)), 1);
    EXPECT_EQ(row_at(*state, state->layout.list_right + 0.03f * H, row_y(1)), 1);

    // A scrolled list: the bands belong to the rows from first_visible_row.
    state->rows.resize(20);
    // The layout scrolls to keep the focused row in view. With 14 rows visible and row 19 focused
    // at the bottom, the first one shown is 19 - 13 = 6.
    state->focused_row = 19;
    lay_out_frame(*state, 1600, 900);
    ASSERT_EQ(state->first_visible_row, 6);
    EXPECT_EQ(row_at(*state, x, row_y(0)), 6);
    EXPECT_EQ(row_at(*state, x, row_y(13)), 19);
}

TEST_F(InputTest, HoverFocusesOnlyAfterTheMouseMovedPastTheStart) {
    open(MenuPage::More);
    const float x = state->layout.content_left;
    // The test sets the clock by hand. At 0.2 s even real motion is ignored, so a pointer that
    // happens to lie over the list when the menu appears does not take the focus from row 0.
    state->anim_seconds = 0.2f;
    send(mouse_motion(x, row_y(3), 4, 0));  // a moving pointer at start
    EXPECT_FALSE(state->mouse_active);
    EXPECT_EQ(state->focused_row, 0);
    state->anim_seconds = 1.0f;
    send(mouse_motion(x, row_y(3), 0, 0));  // no relative motion
    EXPECT_FALSE(state->mouse_active);
    EXPECT_EQ(state->focused_row, 0);
    // The first motion with a non-zero relative part, once the start is over, switches the mouse
    // on and moves the focus in the same event.
    send(mouse_motion(x, row_y(3), 0, 2));
    EXPECT_TRUE(state->mouse_active);
    EXPECT_EQ(state->focused_row, 3);
    send(mouse_motion(x, row_y(1), 0, 0));  // once active, any motion over a row focuses it
    EXPECT_EQ(state->focused_row, 1);
    // A pointer that is over no row leaves the focus where it was, so the keyboard can carry on
    // from row 1.
    send(mouse_motion(x, 10, 0, -5));  // above the list
    EXPECT_EQ(state->focused_row, 1);
    EXPECT_EQ(state->page, MenuPage::More);  // hovering never activates
}

// A hover away and back between two clicks is a focus move like a key's: the second click
// arms the row again instead of carrying out what the first one armed.
TEST_F(InputTest, AnyFocusMoveDropsTheConfirmation) {
    open(MenuPage::More);
    // Past the start period, so that the first motion below is taken as a real one.
    state->anim_seconds = 1.0f;
    const float x = state->layout.content_left;
    send(mouse_motion(x, row_y(2), 0, 2));
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, x, row_y(2)));
    ASSERT_EQ(state->armed_row, 2);
    EXPECT_EQ(state->rows[2].value, "Press again");

    send(mouse_motion(x, row_y(3), 0, 2));
    EXPECT_EQ(state->armed_row, -1);
    EXPECT_NE(state->rows[2].value, "Press again");  // the row reads its own value again
    send(mouse_motion(x, row_y(2), 0, -2));
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, x, row_y(2)));
    EXPECT_EQ(state->armed_row, 2);
    EXPECT_EQ(state->rows[2].value, "Press again");

    // A hover that stays on the armed row keeps it armed.
    send(mouse_motion(x, row_y(2) + 1, 0, 1));
    // The pointer moved by a pixel within the band of row 2, so the focus did not change, and it
    // is a change of focus that disarms.
    EXPECT_EQ(state->armed_row, 2);
}

// SOUTH and START activate the focused row; EAST and BACK return to Home. The focus is set by hand
// before each activation, so the test does not depend on where it lands after going back.
TEST_F(InputTest, BackButtonsAndGamepadActivate) {
    open(MenuPage::Home);
    state->focused_row = 4;  // CONTROLS
    send(gamepad_button(SDL_GAMEPAD_BUTTON_SOUTH));
    ASSERT_EQ(state->page, MenuPage::Controls);
    send(gamepad_button(SDL_GAMEPAD_BUTTON_EAST));
    ASSERT_EQ(state->page, MenuPage::Home);
    state->focused_row = 5;  // MORE
    send(gamepad_button(SDL_GAMEPAD_BUTTON_START));
    ASSERT_EQ(state->page, MenuPage::More);
    send(gamepad_button(SDL_GAMEPAD_BUTTON_BACK));
    ASSERT_EQ(state->page, MenuPage::Home);
    state->focused_row = 3;
    send(key_event(SDLK_RETURN));
    ASSERT_EQ(state->page, MenuPage::Saves);
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_X1, 0, 0));
    EXPECT_EQ(state->page, MenuPage::Saves);  // the side button acts on release
    send(mouse_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_X1, 0, 0));
    EXPECT_EQ(state->page, MenuPage::Home);
}

// During an install the first request warns and the second quits, and the two need not be of the
// same kind: a quit event followed by a window close counts as two. In the other phases tried here
// the first request is enough.
TEST_F(InputTest, CloseRequests) {
    struct Row {
        InstallPhase phase;
        SDL_EventType first, second;
        bool quits_at_first;
    };
    const Row rows[] = {
        {InstallPhase::Installing, SDL_EVENT_WINDOW_CLOSE_REQUESTED,
         SDL_EVENT_WINDOW_CLOSE_REQUESTED, false},
        {InstallPhase::Installing, SDL_EVENT_QUIT, SDL_EVENT_WINDOW_CLOSE_REQUESTED, false},
        {InstallPhase::Idle, SDL_EVENT_WINDOW_CLOSE_REQUESTED, SDL_EVENT_QUIT, true},
        {InstallPhase::Failed, SDL_EVENT_QUIT, SDL_EVENT_QUIT, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "phase " << row.phase << " first " << row.first);
        // Each case needs a new state, because close_requested and quit_requested would otherwise
        // carry over and make the next first request look like a second one.
        state = std::make_unique<LauncherState>();
        state->install_phase = row.phase;
        SDL_Event e{};
        e.type = row.first;
        send(e);
        EXPECT_EQ(state->quit_requested, row.quits_at_first);
        if (!row.quits_at_first) {
            EXPECT_TRUE(state->close_requested);
            EXPECT_EQ(state->status_text,
                      "Closing stops the install (it goes on where it was when you press PLAY "
                      "again). Close again to stop.");
            EXPECT_FALSE(state->status_ok);
        }
        e.type = row.second;
        send(e);
        EXPECT_TRUE(state->quit_requested);
    }
}

TEST_F(InputTest, HeldStickActsAtOnceAfterAPauseThenSteadily) {
    open(MenuPage::More);
    SDL_Event axis{};
    axis.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    axis.gaxis.axis = SDL_GAMEPAD_AXIS_LEFTY;
    axis.gaxis.value = 32767;
    send(axis);
    EXPECT_FLOAT_EQ(state->stick_y, 1.0f);

    // 1/32 s frames: a move at frame 0, then at 13 (past 0.4 s), then every 4 (0.125 s).
    std::vector<int> moved_at;
    for (int frame = 0; frame < 26; ++frame) {
        // Comparing with the row before the step also catches a wrap from 4 to 0. The five moves
        // lead once round the five rows and end on row 0.
        int before = state->focused_row;
        step_sticks(*state, 0.03125f);
        if (state->focused_row != before) moved_at.push_back(frame);
    }
    EXPECT_EQ(moved_at, (std::vector<int>{0, 13, 17, 21, 25}));

    // Released below half way, then pressed up: at once again.
    state->stick_y = 0.49f;
    step_sticks(*state, 0.03125f);
    // A cleared timer is what lets the next press act on its first step instead of waiting out the
    // pause.
    EXPECT_EQ(state->stick_repeat_y, 0.0f);
    int before = state->focused_row;
    state->stick_y = -0.6f;
    step_sticks(*state, 0.03125f);
    // One row up, written as + 4 because before - 1 would give -1 for row 0, and % keeps the sign
    // in C++.
    EXPECT_EQ(state->focused_row, (before + 4) % 5);

    // x steps a settings row.
    open(MenuPage::Settings);
    // The stick is still held up at -0.6 from the part above; left so, it could move the focus off
    // row 0.
    state->stick_y = 0;
    state->stick_x = 0.8f;
    step_sticks(*state, 0.03125f);
    EXPECT_EQ(state->rows[0].value, "Borderless");
    axis.gaxis.axis = SDL_GAMEPAD_AXIS_LEFTX;
    axis.gaxis.value = -32768;
    send(axis);
    // The scale that makes 32767 exactly 1.0 puts -32768 slightly beyond -1.0, and the value is
    // not clamped. Code that reads stick_x must allow for that.
    EXPECT_LT(state->stick_x, -1.0f);
    // Turned over without passing the middle: the timer runs on, no new press.
    step_sticks(*state, 0.03125f);
    EXPECT_EQ(state->rows[0].value, "Borderless");
    // A step taken at the middle resets the timer. The axis event is then sent again, because this
    // line has overwritten the position it stored, and now the left press counts at once.
    state->stick_x = 0;
    step_sticks(*state, 0.03125f);
    send(axis);
    step_sticks(*state, 0.03125f);
    EXPECT_EQ(state->rows[0].value, "Window");
}

class WithVideo : public InputTest {
  protected:
    void SetUp() override {
        // SDL has to be running before a test creates a window or attaches a pad. If this
        // assertion fails, GoogleTest skips the test body but still calls TearDown.
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) << SDL_GetError();
        InputTest::SetUp();
    }
    void TearDown() override { SDL_Quit(); }

    // Pumps SDL until a matching event arrives (at most 5 s), handing every event on.
    template <class Match>
    bool wait_until(Match match) {
        uint64_t until = SDL_GetTicks() + 5000;
        SDL_Event e;
        while (SDL_GetTicks() < until) {
            if (!SDL_WaitEventTimeout(&e, 50)) continue;
            send(e);
            if (match(e)) return true;
        }
        return false;
    }
    bool wait_for(SDL_EventType type) {
        return wait_until([&](const SDL_Event& e) { return e.type == type; });
    }
    bool wait_for_axis(SDL_GamepadAxis axis) {
        return wait_until([&](const SDL_Event& e) {
            return e.type == SDL_EVENT_GAMEPAD_AXIS_MOTION && e.gaxis.axis == axis;
        });
    }
};

TEST_F(WithVideo, F11TogglesFullscreen) {
    state->window = SDL_CreateWindow("Vorrin", 960, 540, 0);
    ASSERT_NE(state->window, nullptr) << SDL_GetError();
    send(key_event(SDLK_F11));
    // A window system may carry out a fullscreen change later than it was asked for, so the flags
    // are read after SDL has waited for the change to finish.
    SDL_SyncWindow(state->window);
    EXPECT_TRUE(SDL_GetWindowFlags(state->window) & SDL_WINDOW_FULLSCREEN);
    send(key_event(SDLK_F11, true));  // a held key does not flicker
    SDL_SyncWindow(state->window);
    EXPECT_TRUE(SDL_GetWindowFlags(state->window) & SDL_WINDOW_FULLSCREEN);
    send(key_event(SDLK_F11));
    SDL_SyncWindow(state->window);
    EXPECT_FALSE(SDL_GetWindowFlags(state->window) & SDL_WINDOW_FULLSCREEN);
    SDL_DestroyWindow(state->window);
}

TEST_F(WithVideo, VirtualGamepadDrivesTheMenu) {
    SDL_VirtualJoystickDesc desc;
    // Clears the description and fills in the version field by which SDL recognises the structure,
    // so it must come before the other fields are set.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "Test Pad";
    SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    ASSERT_NE(id, 0u) << SDL_GetError();

    ASSERT_TRUE(wait_for(SDL_EVENT_GAMEPAD_ADDED));
    EXPECT_EQ(state->controller_name, "Test Pad");
    EXPECT_EQ(state->status_text, "");  // a mapped pad is no complaint
    // Row 4 of Home is CONTROLS, which shows the name of the connected pad; the added event has to
    // rebuild the rows for it to appear.
    EXPECT_EQ(state->rows.at(4).value, "Test Pad");
    SDL_Gamepad* pad = SDL_GetGamepadFromID(id);
    ASSERT_NE(pad, nullptr) << "the added event opens the gamepad";
    SDL_Joystick* joystick = SDL_GetGamepadJoystick(pad);

    // Each change is waited for before the next is made. SDL samples a virtual pad when it
    // updates, so a press and release set without a wait between them could pass unseen.
    auto press = [&](SDL_GamepadButton button) {
        SDL_SetJoystickVirtualButton(joystick, button, true);
        EXPECT_TRUE(wait_for(SDL_EVENT_GAMEPAD_BUTTON_DOWN));
        SDL_SetJoystickVirtualButton(joystick, button, false);
        EXPECT_TRUE(wait_for(SDL_EVENT_GAMEPAD_BUTTON_UP));
    };
    press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    EXPECT_EQ(state->focused_row, 2);

    SDL_SetJoystickVirtualAxis(joystick, SDL_GAMEPAD_AXIS_LEFTY, 32767);
    ASSERT_TRUE(wait_for_axis(SDL_GAMEPAD_AXIS_LEFTY));
    EXPECT_FLOAT_EQ(state->stick_y, 1.0f);
    // A freshly pushed stick acts on its first step, whatever the frame time, so 0.016 s is enough
    // to go from row 2 to row 3.
    step_sticks(*state, 0.016f);
    EXPECT_EQ(state->focused_row, 3);
    SDL_SetJoystickVirtualAxis(joystick, SDL_GAMEPAD_AXIS_LEFTY, 0);
    ASSERT_TRUE(wait_for_axis(SDL_GAMEPAD_AXIS_LEFTY));
    // This step sees the stick at rest and ends the hold before the D-pad takes over.
    step_sticks(*state, 0.016f);

    press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);  // CONTROLS
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_EQ(state->page, MenuPage::Controls);
    EXPECT_EQ(state->rows.at(0).value, "Test Pad");

    ASSERT_TRUE(SDL_DetachVirtualJoystick(id));
    // Handling the removal clears the name and rebuilds the rows of the open page, so the player
    // sees it without leaving CONTROLS.
    ASSERT_TRUE(wait_for(SDL_EVENT_GAMEPAD_REMOVED));
    EXPECT_EQ(state->controller_name, "");
    EXPECT_EQ(state->rows.at(0).value, "None connected");
}

// A controller SDL has no mapping for works nothing: the player is told, by its name.
TEST_F(WithVideo, AControllerWithoutAMappingIsSaid) {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    // SDL gives a virtual joystick of gamepad type a mapping by itself, but not one of this type.
    // It therefore reports a joystick and no gamepad, which is why the test waits for the joystick
    // event.
    desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.naxes = 3;
    desc.nbuttons = 4;
    desc.name = "Odd Stick";
    SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    ASSERT_NE(id, 0u) << SDL_GetError();
    ASSERT_TRUE(wait_for(SDL_EVENT_JOYSTICK_ADDED));
    EXPECT_FALSE(SDL_IsGamepad(id));
    EXPECT_EQ(state->status_text,
              "A controller without a mapping is connected: Odd Stick. The menu cannot use it: use "
              "the keyboard or the mouse.");
    EXPECT_FALSE(state->status_ok);
    EXPECT_EQ(state->controller_name, "");
    ASSERT_TRUE(SDL_DetachVirtualJoystick(id));
}

// Calls request_close directly, without an event or a fixture, so it pins down the rule itself;
// CloseRequests checks that both kinds of SDL event reach it.
TEST(CloseRequest, TwoAreNeededWhileAnInstallRuns) {
    LauncherState s;
    s.install_phase = InstallPhase::Installing;
    request_close(s);
    EXPECT_TRUE(s.close_requested);
    EXPECT_FALSE(s.quit_requested);
    EXPECT_FALSE(s.status_ok);
    EXPECT_EQ(s.status_text,
              "Closing stops the install (it goes on where it was when you press PLAY again). "
              "Close again to stop.");
    request_close(s);
    EXPECT_TRUE(s.quit_requested);

    // In these phases one request quits at once, with no warning text, and close_requested stays
    // false because there is nothing to confirm.
    for (InstallPhase phase :
         {InstallPhase::Idle, InstallPhase::PreparingRuntime, InstallPhase::FindingInputs,
          InstallPhase::InputsReady, InstallPhase::Failed}) {
        SCOPED_TRACE(phase);
        LauncherState other;
        other.install_phase = phase;
        request_close(other);
        EXPECT_TRUE(other.quit_requested);
        EXPECT_FALSE(other.close_requested);
        EXPECT_TRUE(other.status_text.empty());
    }
}

}  // namespace
