// Keyboard, gamepad and mouse mapped onto the menu's four operations: move the focus,
// activate the focused row, step an adjustable row, go back.
#pragma once

union SDL_Event;
struct LauncherState;

// One event, already converted to render coordinates.
void handle_event(LauncherState& state, const SDL_Event& event);

// Repeats held stick directions: at once, after 0.4 s, then every 0.12 s. Once per frame,
// after anim_seconds advanced.
void step_sticks(LauncherState& state, float dt);

// The focus wraps around at both ends; a move drops a pending "Press again".
void focus_previous(LauncherState& state);
void focus_next(LauncherState& state);

// A request to close the window. While an install runs the first one only warns and the
// second ends the launcher; otherwise the launcher ends at once.
void request_close(LauncherState& state);
