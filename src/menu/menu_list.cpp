#include "menu/menu_list.h"

#include <algorithm>
#include <cmath>

#include "menu/pages.h"
#include "shell/state.h"

// [SECTION] Layout

ListLayout list_layout(float W, float H, int row_count, bool home_page) {
    ListLayout l;
    l.content_left = std::max(0.15f * H, 0.085f * W);
    l.list_left = l.content_left - 0.05f * H;
    l.list_right = l.content_left + std::min(0.8f * H, 0.42f * W);
    int v = std::min(row_count, kMaxVisibleRows);
    if (v >= 2) {
        float span = home_page ? 0.34f : 0.4f;
        l.row_pitch = std::min(span / static_cast<float>(v - 1), 0.075f);
    }
    // A single row has no pitch and is drawn at the largest size.
    l.row_text_size = l.row_pitch > 0 ? std::min(0.78f * l.row_pitch, 0.046f) : 0.046f;
    return l;
}

int visible_row_count(const LauncherState& state) {
    return std::min(static_cast<int>(state.rows.size()), kMaxVisibleRows);
}

void update_list_layout(LauncherState& state) {
    int count = static_cast<int>(state.rows.size());
    ListLayout l =
        list_layout(state.canvas_width, state.canvas_height, count, state.page == kHomePage);
    state.content_left = l.content_left;
    state.list_left = l.list_left;
    state.list_right = l.list_right;
    state.list_top = l.list_top;
    state.row_pitch = l.row_pitch;
    state.row_text_size = l.row_text_size;

    int v = visible_row_count(state);
    int first = state.first_visible_row;
    if (state.focused_row < first) first = state.focused_row;
    if (state.focused_row >= first + v) first = state.focused_row - v + 1;
    state.first_visible_row = std::clamp(first, 0, std::max(count - v, 0));
}

void step_list_animations(LauncherState& state, float dt) {
    float target = static_cast<float>(state.focused_row);
    state.focus_glide = target + (state.focus_glide - target) * std::exp(-18.0f * dt);
    state.page_fade = std::min(state.page_fade + 5.5f * dt, 1.0f);
}

// [SECTION] Hit test

int row_at(const LauncherState& state, float x, float y) {
    float H = state.canvas_height;
    if (x < state.list_left - 0.03f * H || x > state.list_right + 0.03f * H) return -1;
    // A lone row has no pitch; its band is as tall as the pitch its text size comes from.
    float p = (state.row_pitch > 0 ? state.row_pitch : state.row_text_size / 0.78f) * H;
    int v = visible_row_count(state);
    for (int i = 0; i < v; ++i) {
        float row_y = (static_cast<float>(i) * state.row_pitch + state.list_top) * H;
        if (y > row_y - 0.75f * p && y < row_y + 0.25f * p) return state.first_visible_row + i;
    }
    return -1;
}
