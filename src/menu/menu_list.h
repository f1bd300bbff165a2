// The menu list: its per-frame geometry (shared with the mouse code), the scroll window, the
// focus glide and page fade, and the drawing of the rows and the page extras. All sizes are
// fractions of the canvas height H (sometimes width W).
#pragma once

struct LauncherState;

inline constexpr int kMaxVisibleRows = 14;

struct ListLayout {
    float content_left = 0;   // x of the labels, pixels
    float list_left = 0;      // left bound, pixels
    float list_right = 0;     // right bound R, pixels
    float list_top = 0.43f;   // baseline of the first visible row, fraction of H
    float row_pitch = 0;      // fraction of H; 0 with fewer than 2 rows
    float row_text_size = 0;  // fraction of H
};

// The list geometry for a canvas of W x H and a page of `row_count` rows.
ListLayout list_layout(float W, float H, int row_count, bool home_page);

// Number of rows shown: the row count, at most 14.
int visible_row_count(const LauncherState& state);

// Writes the layout of the current canvas and page into the state and moves the scroll
// window so that the focused row is visible. Called at the start of every frame.
void update_list_layout(LauncherState& state);

// The two list animations for a frame of dt seconds (at most 0.1).
void step_list_animations(LauncherState& state, float dt);

// Index in `rows` of the visible row under the point (output pixels), or -1.
int row_at(const LauncherState& state, float x, float y);
