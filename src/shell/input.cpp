#include "shell/input.h"

#include <SDL3/SDL.h>

#include <cmath>
#include <string>

#include "base/state.h"
#include "menu/actions.h"
#include "menu/menu_list.h"
#include "menu/pages.h"
#include "menu/refresh.h"
#include "menu/settings.h"
#include "menu/status_line.h"
#include "saves/backups.h"

namespace {

// The rows drop their "Press again".
void disarm(LauncherState& state) {
    state.armed_row = -1;
    sync_rows(state);
}

// A key or stick move drops a "Press again" even where the list has one row.
void move_focus(LauncherState& state, int step) {
    int n = static_cast<int>(state.rows.size());
    if (n == 0) return;
    state.focused_row = (state.focused_row + n + step) % n;
    disarm(state);
}

// So does a mouse that moves the focus to another row: the second press must be on the row
// that was armed with nothing in between. Resting on the armed row keeps it.
void focus_row(LauncherState& state, int row) {
    if (row == state.focused_row) return;
    state.focused_row = row;
    disarm(state);
}

void toggle_fullscreen(LauncherState& state) {
    if (!state.window) return;
    bool full = (SDL_GetWindowFlags(state.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(state.window, !full);
}

void handle_key(LauncherState& state, const SDL_KeyboardEvent& key) {
    switch (key.key) {
        case SDLK_RETURN:
        case SDLK_SPACE:
        case SDLK_KP_ENTER:
            if (!key.repeat) activate_row(state);
            break;
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
            if (!key.repeat) go_back(state);
            break;
        case SDLK_UP:
        case SDLK_W:
            focus_previous(state);
            break;
        case SDLK_DOWN:
        case SDLK_S:
            focus_next(state);
            break;
        case SDLK_LEFT:
        case SDLK_A:
            adjust_setting(state, -1);
            break;
        case SDLK_RIGHT:
        case SDLK_D:
            adjust_setting(state, +1);
            break;
        case SDLK_F11:
            if (!key.repeat) toggle_fullscreen(state);
            break;
        default:
            break;
    }
}

void handle_gamepad_button(LauncherState& state, uint8_t button) {
    switch (button) {
        case SDL_GAMEPAD_BUTTON_SOUTH:
        case SDL_GAMEPAD_BUTTON_START:
            activate_row(state);
            break;
        case SDL_GAMEPAD_BUTTON_EAST:
        case SDL_GAMEPAD_BUTTON_BACK:
            go_back(state);
            break;
        case SDL_GAMEPAD_BUTTON_DPAD_UP:
            focus_previous(state);
            break;
        case SDL_GAMEPAD_BUTTON_DPAD_DOWN:
            focus_next(state);
            break;
        case SDL_GAMEPAD_BUTTON_DPAD_LEFT:
            adjust_setting(state, -1);
            break;
        case SDL_GAMEPAD_BUTTON_DPAD_RIGHT:
            adjust_setting(state, +1);
            break;
        default:
            break;
    }
}

void handle_mouse_motion(LauncherState& state, const SDL_MouseMotionEvent& motion) {
    // A pointer resting over the list at start must not fight the keyboard for the focus.
    if (state.anim_seconds > 0.3f && (motion.xrel != 0 || motion.yrel != 0)) {
        state.mouse_active = true;
    }
    if (!state.mouse_active) return;
    int row = row_at(state, motion.x, motion.y);
    if (row >= 0) focus_row(state, row);
}

void handle_click(LauncherState& state, const SDL_MouseButtonEvent& button) {
    if (button.button != SDL_BUTTON_LEFT) return;
    int row = row_at(state, button.x, button.y);
    if (row < 0) return;
    focus_row(state, row);
    if (state.rows[static_cast<size_t>(row)].adjustable()) {
        // Only a click near the right end steps forward.
        adjust_setting(state, button.x >= state.layout.forward_from ? +1 : -1);
    } else {
        activate_row(state);
    }
}

void say_unmapped(LauncherState& state, SDL_JoystickID id) {
    const char* name = SDL_GetJoystickNameForID(id);
    set_status(state,
               std::string("A controller without a mapping is connected: ") +
                   (name && *name ? name : "one without a name") +
                   ". The menu cannot use it: use the keyboard or the mouse.",
               false);
}

// One stick direction: acts on press, then after 0.4 s, then every 0.12 s while held.
template <class Act>
void repeat_direction(float value, float& timer, float dt, Act act) {
    if (std::fabs(value) < 0.5f) {
        timer = 0;
        return;
    }
    if (timer == 0 || timer > 0.4f) {
        act(value > 0 ? +1 : -1);
        if (timer > 0.4f) timer = 0.28f;
    }
    timer += dt;
}

}  // namespace

void focus_previous(LauncherState& state) {
    move_focus(state, -1);
}
void focus_next(LauncherState& state) {
    move_focus(state, +1);
}

namespace {
void handle_event_on_rows(LauncherState& state, const SDL_Event& event);
}  // namespace

void handle_event(LauncherState& state, const SDL_Event& event) {
    // An event after one that changed what the rows show meets the rows as they now are.
    sync_rows(state);
    handle_event_on_rows(state, event);
    sync_rows(state);
}

namespace {

void handle_event_on_rows(LauncherState& state, const SDL_Event& event) {
    switch (event.type) {
        case SDL_EVENT_QUIT:
        case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
            request_close(state);
            break;
        case SDL_EVENT_KEY_DOWN:
            handle_key(state, event.key);
            break;
        case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
            handle_gamepad_button(state, event.gbutton.button);
            break;
        case SDL_EVENT_GAMEPAD_AXIS_MOTION:
            if (event.gaxis.axis == SDL_GAMEPAD_AXIS_LEFTX)
                state.stick_x = event.gaxis.value / 32767.0f;
            if (event.gaxis.axis == SDL_GAMEPAD_AXIS_LEFTY)
                state.stick_y = event.gaxis.value / 32767.0f;
            break;
        case SDL_EVENT_GAMEPAD_ADDED:
            SDL_OpenGamepad(event.gdevice.which);
            refresh_state(state);
            break;
        case SDL_EVENT_JOYSTICK_ADDED:
            // A gamepad also comes as SDL_EVENT_GAMEPAD_ADDED; one SDL has no mapping for
            // comes only this way and works nothing: the player is told rather than ignored.
            if (!SDL_IsGamepad(event.jdevice.which)) say_unmapped(state, event.jdevice.which);
            break;
        case SDL_EVENT_GAMEPAD_REMOVED:
            // The handle opened when it was added is released with the device.
            if (SDL_Gamepad* pad = SDL_GetGamepadFromID(event.gdevice.which)) {
                SDL_CloseGamepad(pad);
            }
            refresh_state(state);
            break;
        case SDL_EVENT_MOUSE_MOTION:
            handle_mouse_motion(state, event.motion);
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            handle_click(state, event.button);
            break;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            if (event.button.button == SDL_BUTTON_X1) go_back(state);
            break;
        default:
            break;
    }
}

}  // namespace

void step_sticks(LauncherState& state, float dt) {
    repeat_direction(state.stick_y, state.stick_repeat_y, dt, [&](int d) {
        if (d > 0)
            focus_next(state);
        else
            focus_previous(state);
    });
    repeat_direction(state.stick_x, state.stick_repeat_x, dt,
                     [&](int d) { adjust_setting(state, d); });
}

void request_close(LauncherState& state) {
    if (state.install_phase == InstallPhase::Installing && !state.close_requested) {
        state.close_requested = true;
        set_close_warning_status(state);
        return;
    }
    state.quit_requested = true;
}
