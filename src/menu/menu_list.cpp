#include "menu/menu_list.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

#include "base/frame_layout_record.h"
#include "base/state.h"
#include "draw/font.h"
#include "draw/palette.h"
#include "draw/shapes.h"
#include "menu/pages.h"
#include "menu/status_block.h"

// [SECTION] Layout

ListLayout list_layout(float W, float H, int row_count, bool home_page) {
    const float U = layout_unit(W, H);
    ListLayout l;
    l.content_left = std::max(0.15f * U, 0.085f * W);
    l.list_left = l.content_left - 0.05f * U;
    l.list_right = l.content_left + std::min(0.8f * U, 0.42f * W);
    // Pitch and size are fractions of H; where H is taller than U (portrait, 4:3) the caps
    // come from U, so the rows are as far apart as their text is large.
    const float scale = H > 0 ? U / H : 1;
    int v = std::min(row_count, kMaxVisibleRows);
    if (v >= 2) {
        float span = home_page ? 0.34f : 0.4f;
        l.row_pitch = std::min(span / static_cast<float>(v - 1), 0.075f * scale);
    }
    // A single row has no pitch and is drawn at the largest size.
    const float largest = 0.046f * scale;
    l.row_text_size = l.row_pitch > 0 ? std::min(0.78f * l.row_pitch, largest) : largest;
    return l;
}

int visible_row_count(const LauncherState& state) {
    return std::min(static_cast<int>(state.rows.size()), kMaxVisibleRows);
}

void step_list_animations(LauncherState& state, float dt) {
    float target = static_cast<float>(state.focused_row);
    state.focus_glide = target + (state.focus_glide - target) * std::exp(-18.0f * dt);
    state.page_fade = std::min(state.page_fade + 5.5f * dt, 1.0f);
}

// [SECTION] Hit test

int row_at(const LauncherState& state, float x, float y) {
    for (const RowSpot& r : state.layout.rows) {
        if (x >= r.hit_left && x <= r.hit_right && y > r.hit_top && y < r.hit_bottom)
            return r.index;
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

constexpr KeyLineText kKeyboardLines[] = {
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
    const FrameLayout& l = s.layout;
    if (!l.card_shown) return;
    const float fade = s.page_fade;
    draw_card(s, l.card_x, l.card_y, l.card_width, l.card_height, 0.012f * l.unit, 0.011f * l.unit,
              with_alpha(kAccent, 0.7f * fade), SDL_FColor{0.04f, 0.035f, 0.03f, 0.86f * fade});

    const float title_size = 1.05f * l.card_text_size;
    const GlyphAtlas* title = atlas_for_size(s.font, s.renderer, title_size);
    draw_shadowed_text(title, s.renderer, title_size, l.card_x + l.card_inset,
                       l.card_y + 0.95f * l.card_step, "KEYBOARD", with_alpha(kAccent, fade));

    const GlyphAtlas* line = atlas_for_size(s.font, s.renderer, l.card_text_size);
    const float keys_end = l.card_x + l.card_width - l.card_inset;
    for (size_t k = 0; k < std::size(kKeyboardLines); ++k) {
        float y = l.card_y + (static_cast<float>(k) + 1.8f) * l.card_step;
        draw_text(line, s.renderer, l.card_x + l.card_inset, y, kKeyboardLines[k].action,
                  with_alpha(kGrey, fade));
        const char* keys = kKeyboardLines[k].keys;
        draw_text(line, s.renderer, keys_end - text_width(line, keys), y, keys,
                  SDL_FColor{1, 1, 1, fade});
    }
}

void draw_shader_badge(LauncherState& s, DrawParts parts) {
    const FrameLayout& l = s.layout;
    const float U = l.unit;
    const bool ready = s.shader_pair_count > 0;
    const char* text = ready ? kShadersReady : kShadersCompile;
    const float t = l.badge_text_size;
    const GlyphAtlas* atlas = atlas_for_size(s.font, s.renderer, t);
    const float icon_x = l.badge_icon_x;
    const float middle = l.badge_middle;
    if (draws_still(parts)) {
        draw_card(s, l.badge_x, l.badge_y, l.badge_width, l.badge_height, 0.008f * U, 0.007f * U,
                  with_alpha(kAccent, 0.75f), SDL_FColor{0.04f, 0.035f, 0.03f, 0.88f});
        if (ready) {
            draw_check_mark(&s.draw_renderer, icon_x, middle - 0.4f * t, 0.8f * t, 0.0032f * U,
                            kGood);
        }
        draw_text(atlas, s.renderer, l.badge_text_x, middle + 0.36f * t, text,
                  SDL_FColor{1, 1, 1, 1});
    }
    // The spinner lies inside the card, clear of the text: drawn last it looks the same.
    if (!ready && draws_moving(parts)) {
        draw_spinner(&s.draw_renderer, icon_x + 0.4f * t, middle, 0.4f * t, 0.003f * U,
                     s.anim_seconds, SDL_FColor{1, 1, 1, 1});
    }
}

}  // namespace

std::span<const KeyLineText> keyboard_lines() {
    return kKeyboardLines;
}

RowPlacement row_placement(const LauncherState& s, int k) {
    const float H = s.canvas_height;
    RowPlacement r;
    r.x = s.content_left + (1 - s.page_fade) * 0.03f * layout_unit(s.canvas_width, H);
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
    const float U = layout_unit(s.canvas_width, H);
    const float g = (1 - s.page_fade) * 0.03f * U;
    FocusMarkers m;
    m.left_x = s.list_left - g;
    m.right_x = s.list_right + g;
    m.y =
        ((s.focus_glide - static_cast<float>(s.first_visible_row)) * s.row_pitch + s.list_top) * H -
        0.36f * s.row_text_size * H;
    m.size = 0.034f * U;
    m.stroke = 0.0042f * U;
    m.alpha = pulse_alpha(s.anim_seconds, s.page_fade);
    return m;
}

KeyboardCard keyboard_card(float W, float H) {
    const float U = layout_unit(W, H);
    KeyboardCard c;
    c.width = std::min(0.36f * W, 0.66f * U);
    c.x = 0.93f * W - c.width;
    c.y = 0.17f * H;
    c.step = 0.044f * U;
    c.height = 13.2f * c.step;
    return c;
}

ShaderBadge shader_badge(float W, float H, float text_width) {
    const float U = layout_unit(W, H);
    ShaderBadge b;
    b.width = 0.11f * U + text_width;
    b.x = W - b.width - 0.03f * U;
    b.y = 0.03f * U;
    b.height = 0.068f * U;
    return b;
}

namespace {

void draw_rows(LauncherState& s) {
    const FrameLayout& l = s.layout;
    const GlyphAtlas* label_atlas = atlas_for_size(s.font, s.renderer, l.row_size);
    const GlyphAtlas* value_atlas = atlas_for_size(s.font, s.renderer, l.value_size);
    for (const RowSpot& r : l.rows) {
        const MenuRow& row = s.rows[static_cast<size_t>(r.index)];
        const float alpha = (r.index == s.focused_row ? 1.0f : 0.72f) * s.page_fade;
        draw_shadowed_text(label_atlas, s.renderer, l.row_size, r.label_x, r.baseline, row.label,
                           SDL_FColor{1, 1, 1, alpha});
        if (r.value.empty()) continue;
        draw_shadowed_text(value_atlas, s.renderer, l.value_size, r.value_x, r.value_baseline,
                           r.value, with_alpha(value_colour(row.value), alpha));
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
