// The menu list: its starting geometry, the focus glide and page fade, and the drawing of the
// rows and the page extras from the frame's layout record (frame_layout.h), which the mouse
// code reads too. The numbers are menu/layout_style.h's.
#pragma once

#include <span>

#include "draw/draw_parts.h"

struct LauncherState;

inline constexpr int kMaxVisibleRows = 14;

inline constexpr const char* kTitleText = "VORRIN";
inline constexpr const char* kTaglineText = "Sunmere - PC";
inline constexpr const char* kShadersReady = "Shaders ready";
inline constexpr const char* kShadersCompile = "Shaders compile the first time you play";

// The KEYBOARD card's lines: an action and the keys that do it.
struct KeyLineText {
    const char* action;
    const char* keys;
};
std::span<const KeyLineText> keyboard_lines();

struct ListLayout {
    float content_left = 0;   // x of the labels, pixels
    float list_left = 0;      // left bound, pixels
    float list_right = 0;     // right bound R, pixels
    float list_top = 0;       // baseline of the first visible row, fraction of H
    float row_pitch = 0;      // fraction of H; 0 with fewer than 2 rows
    float row_text_size = 0;  // fraction of H
};

// The list geometry for a canvas of W x H and a page of `row_count` rows, before the texts
// are measured (the frame layout widens the list and sizes its text to hold them).
ListLayout list_layout(float W, float H, int row_count, bool home_page);

// Number of rows shown: the row count, at most 14.
int visible_row_count(const LauncherState& state);

// The two list animations for a frame of dt seconds (at most 0.1).
void step_list_animations(LauncherState& state, float dt);

// Index in `rows` of the visible row under the point (output pixels) in the frame's layout
// record, or -1.
int row_at(const LauncherState& state, float x, float y);

// The focus markers' alpha at anim_seconds t with the page faded in by fade: they pulse.
float pulse_alpha(float t, float fade);

// The KEYBOARD card of the controls page at its place right of the list, in pixels; step is
// the distance between its lines.
struct KeyboardCard {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float step = 0;
};
KeyboardCard keyboard_card(float W, float H);

// The shader badge at the top right, for a text of the given measured width, in pixels.
struct ShaderBadge {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};
ShaderBadge shader_badge(float W, float H, float text_width);

// The visible rows with their values (still), and the focus markers (moving).
void draw_menu_list(LauncherState& state, DrawParts parts = DrawParts::All);
// The KEYBOARD card on the controls page, and the shader badge where the layout shows it (the
// game is built); only the badge's spinner moves.
void draw_page_extras(LauncherState& state, DrawParts parts = DrawParts::All);
