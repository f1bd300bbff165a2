#include "menu/menu_list.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

#include "draw/font.h"
#include "draw/palette.h"
#include "draw/shapes.h"
#include "menu/pages.h"
#include "menu/status_block.h"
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

void lay_out_list(LauncherState& state, float W, float H) {
    state.canvas_width = W;
    state.canvas_height = H;
    update_list_layout(state);
}

void update_list_layout(LauncherState& state) {
    int count = static_cast<int>(state.rows.size());
    ListLayout l =
        list_layout(state.canvas_width, state.canvas_height, count, state.page == MenuPage::Home);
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

// [SECTION] Drawing

namespace {

SDL_FColor with_alpha(SDL_FColor c, float a) {
    c.a = a;
    return c;
}

// An orange-framed dark card: the outer rectangle, and the inner one 1.5 pixels inside it.
void draw_card(LauncherState& s, float x, float y, float w, float h, float outer_radius,
               float inner_radius, SDL_FColor frame, SDL_FColor fill) {
    fill_rounded_rect(&s.draw_renderer, x, y, w, h, outer_radius, frame);
    fill_rounded_rect(&s.draw_renderer, x + 1.5f, y + 1.5f, w - 3, h - 3, inner_radius, fill);
}

struct KeyLine {
    const char* action;
    const char* keys;
};

constexpr KeyLine kKeyboardLines[] = {
    {"A / confirm", "Enter / Space"},
    {"B / back", "Esc / Backspace / B"},
    {"X / menu", "X / M"},
    {"Y / residents", "Y / R"},
    {"Left stick", "W A S D / Arrows"},
    {"Camera", "I J K L"},
    {"D-pad", "Number pad 4 8 6 2"},
    {"L / R", "Q / E"},
    {"ZL / ZR", "Z / C"},
    {"+ / -", "= / -"},
    {"Fullscreen", "F11"},
    {"Settings", "F1"},
};

void draw_keyboard_card(LauncherState& s) {
    const float W = s.canvas_width;
    const float H = s.canvas_height;
    const float fade = s.page_fade;
    const KeyboardCard c = keyboard_card(W, H);
    draw_card(s, c.x, c.y, c.width, c.height, 0.012f * H, 0.011f * H,
              with_alpha(kAccent, 0.7f * fade), SDL_FColor{0.04f, 0.035f, 0.03f, 0.86f * fade});

    const float title_size = 1.05f * 0.027f * H;
    const GlyphAtlas* title = atlas_for_size(s.font, s.renderer, title_size);
    draw_shadowed_text(title, s.renderer, title_size, c.x + 0.03f * H, c.y + 0.95f * c.step,
                       "KEYBOARD", with_alpha(kAccent, fade));

    const GlyphAtlas* line = atlas_for_size(s.font, s.renderer, 0.027f * H);
    const float keys_end = c.x + c.width - 0.03f * H;
    for (size_t k = 0; k < std::size(kKeyboardLines); ++k) {
        float y = c.y + (static_cast<float>(k) + 1.8f) * c.step;
        draw_text(line, s.renderer, c.x + 0.03f * H, y, kKeyboardLines[k].action,
                  with_alpha(kGrey, fade));
        const char* keys = kKeyboardLines[k].keys;
        draw_text(line, s.renderer, keys_end - text_width(line, keys), y, keys,
                  SDL_FColor{1, 1, 1, fade});
    }
}

void draw_shader_badge(LauncherState& s, DrawParts parts) {
    const float W = s.canvas_width;
    const float H = s.canvas_height;
    const bool ready = s.shader_pair_count > 0;
    const char* text = ready ? "Shaders ready" : "Shaders compile the first time you play";
    const float t = 0.027f * H;
    const GlyphAtlas* atlas = atlas_for_size(s.font, s.renderer, t);
    const ShaderBadge b = shader_badge(W, H, text_width(atlas, text));
    const float icon_x = b.x + 0.03f * H;
    const float middle = 0.03f * H + 0.034f * H;
    if (draws_still(parts)) {
        draw_card(s, b.x, b.y, b.width, b.height, 0.008f * H, 0.007f * H,
                  with_alpha(kAccent, 0.75f), SDL_FColor{0.04f, 0.035f, 0.03f, 0.88f});
        if (ready) {
            draw_check_mark(&s.draw_renderer, icon_x, middle - 0.4f * t, 0.8f * t, 0.0032f * H,
                            kGood);
        }
        draw_text(atlas, s.renderer, icon_x + 0.045f * H, middle + 0.36f * t, text,
                  SDL_FColor{1, 1, 1, 1});
    }
    // The spinner lies inside the card, clear of the text: drawn last it looks the same.
    if (!ready && draws_moving(parts)) {
        draw_spinner(&s.draw_renderer, icon_x + 0.4f * t, middle, 0.4f * t, 0.003f * H,
                     s.anim_seconds, SDL_FColor{1, 1, 1, 1});
    }
}

}  // namespace

RowPlacement row_placement(const LauncherState& s, int k) {
    const float H = s.canvas_height;
    RowPlacement r;
    r.x = s.content_left + (1 - s.page_fade) * 0.03f * H;
    r.y = (static_cast<float>(k) * s.row_pitch + s.list_top) * H;
    int index = s.first_visible_row + k;
    r.alpha = (index == s.focused_row ? 1.0f : 0.72f) * s.page_fade;
    return r;
}

float pulse_alpha(float t, float fade) {
    return (0.85f + 0.15f * std::sin(4 * t)) * fade;
}

FocusMarkers focus_markers(const LauncherState& s) {
    const float H = s.canvas_height;
    const float g = (1 - s.page_fade) * 0.03f * H;
    FocusMarkers m;
    m.left_x = s.list_left - g;
    m.right_x = s.list_right + g;
    m.y =
        ((s.focus_glide - static_cast<float>(s.first_visible_row)) * s.row_pitch + s.list_top) * H -
        0.36f * s.row_text_size * H;
    m.size = 0.034f * H;
    m.stroke = 0.0042f * H;
    m.alpha = pulse_alpha(s.anim_seconds, s.page_fade);
    return m;
}

KeyboardCard keyboard_card(float W, float H) {
    KeyboardCard c;
    c.width = std::min(0.36f * W, 0.66f * H);
    c.x = 0.93f * W - c.width;
    c.y = 0.17f * H;
    c.step = 0.044f * H;
    c.height = 13.2f * c.step;
    return c;
}

ShaderBadge shader_badge(float W, float H, float text_width) {
    ShaderBadge b;
    b.width = 0.11f * H + text_width;
    b.x = W - b.width - 0.03f * H;
    b.y = 0.03f * H;
    b.height = 0.068f * H;
    return b;
}

namespace {

void draw_rows(LauncherState& s) {
    const float H = s.canvas_height;
    const float size = s.row_text_size * H;
    const float value_size = 0.74f * size;
    const GlyphAtlas* label_atlas = atlas_for_size(s.font, s.renderer, size);
    const GlyphAtlas* value_atlas = atlas_for_size(s.font, s.renderer, value_size);
    const int shown =
        std::min(static_cast<int>(s.rows.size()) - s.first_visible_row, kMaxVisibleRows);
    for (int k = 0; k < shown; ++k) {
        const MenuRow& row = s.rows[static_cast<size_t>(s.first_visible_row + k)];
        const RowPlacement r = row_placement(s, k);
        float w = draw_shadowed_text(label_atlas, s.renderer, size, r.x, r.y, row.label,
                                     SDL_FColor{1, 1, 1, r.alpha});
        if (row.value.empty()) continue;
        std::string value = text_fit(value_atlas, row.value, s.list_right - r.x - w - 0.08f * H);
        float u = text_width(value_atlas, value);
        draw_shadowed_text(value_atlas, s.renderer, value_size, s.list_right - 0.03f * H - u,
                           r.y - 0.04f * size, value, with_alpha(value_colour(row.value), r.alpha));
    }
}

}  // namespace

void draw_menu_list(LauncherState& s, DrawParts parts) {
    if (draws_still(parts)) draw_rows(s);
    if (s.rows.empty() || !draws_moving(parts)) return;
    const FocusMarkers m = focus_markers(s);
    const SDL_FColor white{1, 1, 1, m.alpha};
    draw_chevron(&s.draw_renderer, m.left_x, m.y, m.size, -1, m.stroke, white);
    draw_chevron(&s.draw_renderer, m.right_x, m.y, m.size, +1, m.stroke, white);
}

void draw_page_extras(LauncherState& s, bool built, DrawParts parts) {
    if (s.page == MenuPage::Controls && draws_still(parts)) draw_keyboard_card(s);
    if (built) draw_shader_badge(s, parts);
}
