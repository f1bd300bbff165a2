/*
 * Computes the menu list's starting geometry and draws the list, the keyboard card and the shader
 * badge. The geometry functions are pure arithmetic on the canvas size and the style numbers.
 * Drawing and the hit test read positions from state.layout instead, so that record must have been
 * made from the current rows before either runs. Drawing is split into still and moving parts,
 * which a caller can ask for separately.
 */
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
#include "menu/layout_style.h"
#include "menu/pages.h"
#include "menu/status_block.h"

// [SECTION] Layout

namespace {
constexpr const LayoutStyle& st = kLayoutStyle;
}  // namespace

// At 1600 x 900, where U is 900, the labels start at max(135, 136) = 136 and the right bound is
// 136 + min(720, 672) = 808. Five rows on the home page would be 0.34 / 4 = 0.085 apart, so the
// cap of 0.075 holds and the text gets its largest size, 0.046. Fourteen rows on another page are
// 0.4 / 13 = 0.031 apart, with text of 0.024.
ListLayout list_layout(float W, float H, int row_count, bool home_page) {
    const float U = layout_unit(W, H);
    ListLayout l;
    l.content_left = std::max(st.content_left_min * U, st.content_left_share * W);
    l.list_left = l.content_left - st.list_left_gap * U;
    l.list_right = l.content_left + std::min(st.list_width_max * U, st.list_width_share * W);
    l.list_top = st.list_top;
    // Pitch and size are fractions of H; where H is taller than U (portrait, 4:3) the caps
    // come from U, so the rows are as far apart as their text is large.
    const float scale = H > 0 ? U / H : 1;
    int v = std::min(row_count, kMaxVisibleRows);
    // With fewer than two rows the division by v - 1 would fail, so the pitch keeps its 0.
    if (v >= 2) {
        float span = home_page ? st.rows_span_home : st.rows_span;
        l.row_pitch = std::min(span / static_cast<float>(v - 1), st.row_pitch_max * scale);
    }
    // A single row has no pitch and is drawn at the largest size.
    const float largest = st.row_text_max * scale;
    l.row_text_size =
        l.row_pitch > 0 ? std::min(st.row_text_of_pitch * l.row_pitch, largest) : largest;
    return l;
}

int visible_row_count(const LauncherState& state) {
    return std::min(static_cast<int>(state.rows.size()), kMaxVisibleRows);
}

void step_list_animations(LauncherState& state, float dt) {
    float target = static_cast<float>(state.focused_row);
    // The gap to the target shrinks by a factor that depends only on elapsed time, so the glide
    // looks the same at any frame rate and cannot overshoot. A frame of 1/60 s leaves exp(-0.3),
    // about 74%, of the gap. The fade is linear and takes about 0.18 s from 0 to 1.
    state.focus_glide = target + (state.focus_glide - target) * std::exp(-18.0f * dt);
    state.page_fade = std::min(state.page_fade + 5.5f * dt, 1.0f);
}

// [SECTION] Hit test

int row_at(const LauncherState& state, float x, float y) {
    // The answer is the row's index in state.rows, not its place among the visible rows; the two
    // differ once the list is scrolled. Top and bottom edges are excluded, so a point exactly on a
    // border between two rows cannot hit both.
    for (const RowSpot& r : state.layout.rows) {
        if (x >= r.hit_left && x <= r.hit_right && y > r.hit_top && y < r.hit_bottom)
            return r.index;
    }
    return -1;
}

// [SECTION] Drawing

namespace {

// The alpha replaces the colour's own, so callers multiply the page fade in themselves.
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
    draw_card(s, l.card_x, l.card_y, l.card_width, l.card_height, l.card_radius,
              l.card_inner_radius, with_alpha(kAccent, 0.7f * fade),
              SDL_FColor{0.04f, 0.035f, 0.03f, 0.86f * fade});

    const GlyphAtlas* title = atlas_for_size(s.font, s.renderer, l.card_title_size);
    draw_shadowed_text(title, s.renderer, l.card_title_size, l.card_x + l.card_inset,
                       l.card_title_y, "KEYBOARD", with_alpha(kAccent, fade));

    const GlyphAtlas* line = atlas_for_size(s.font, s.renderer, l.card_text_size);
    // The keys are right-aligned: each text starts its own measured width left of this edge, so it
    // must be measured with the atlas that draws it.
    const float keys_end = l.card_x + l.card_width - l.card_inset;
    for (size_t k = 0; k < std::size(kKeyboardLines); ++k) {
        float y = l.card_y + (static_cast<float>(k) + l.card_first_line) * l.card_step;
        draw_text(line, s.renderer, l.card_x + l.card_inset, y, kKeyboardLines[k].action,
                  with_alpha(kGrey, fade));
        const char* keys = kKeyboardLines[k].keys;
        draw_text(line, s.renderer, keys_end - text_width(line, keys), y, keys,
                  SDL_FColor{1, 1, 1, fade});
    }
}

void draw_shader_badge(LauncherState& s, DrawParts parts) {
    const FrameLayout& l = s.layout;
    const bool ready = s.shader_pair_count > 0;
    const char* text = ready ? kShadersReady : kShadersCompile;
    const GlyphAtlas* atlas = atlas_for_size(s.font, s.renderer, l.badge_text_size);
    if (draws_still(parts)) {
        draw_card(s, l.badge_x, l.badge_y, l.badge_width, l.badge_height, l.badge_radius,
                  l.badge_inner_radius, with_alpha(kAccent, 0.75f),
                  SDL_FColor{0.04f, 0.035f, 0.03f, 0.88f});
        if (ready) {
            draw_check_mark(&s.draw_renderer, l.badge_icon_x, l.badge_check_y, l.badge_icon_size,
                            l.badge_check_stroke, kGood);
        }
        draw_text(atlas, s.renderer, l.badge_text_x, l.badge_text_y, text, SDL_FColor{1, 1, 1, 1});
    }
    // The spinner lies inside the card, clear of the text: drawn last it looks the same.
    if (!ready && draws_moving(parts)) {
        draw_spinner(&s.draw_renderer, l.badge_spinner_x, l.badge_middle, l.badge_spinner_radius,
                     l.badge_spinner_stroke, s.anim_seconds, SDL_FColor{1, 1, 1, 1});
    }
}

}  // namespace

std::span<const KeyLineText> keyboard_lines() {
    return kKeyboardLines;
}

// The alpha swings between 0.7 and 1.0 times the fade, once in about 1.57 s.
float pulse_alpha(float t, float fade) {
    return (0.85f + 0.15f * std::sin(4 * t)) * fade;
}

// The card is placed from its right edge. At 1600 x 900 the width is min(576, 594) = 576, so x is
// 1488 - 576 = 912, and the height is 13.2 steps of 39.6, about 523.
KeyboardCard keyboard_card(float W, float H) {
    const float U = layout_unit(W, H);
    KeyboardCard c;
    c.width = std::min(st.card_width_share * W, st.card_width_max * U);
    c.x = st.card_right * W - c.width;
    c.y = st.card_y * H;
    c.step = st.card_step * U;
    c.height = st.card_steps_tall * c.step;
    return c;
}

// The right edge stays one margin from the window, and a longer text grows the badge to the left.
// At 1600 x 900 a text of 400 gives a width of 499 and x = 1600 - 499 - 27 = 1074.
ShaderBadge shader_badge(float W, float H, float text_width) {
    const float U = layout_unit(W, H);
    ShaderBadge b;
    b.width = st.badge_padding * U + text_width;
    b.x = W - b.width - st.margin * U;
    b.y = st.margin * U;
    b.height = st.badge_height * U;
    return b;
}

namespace {

void draw_rows(LauncherState& s) {
    const FrameLayout& l = s.layout;
    const GlyphAtlas* label_atlas = atlas_for_size(s.font, s.renderer, l.row_size);
    const GlyphAtlas* value_atlas = atlas_for_size(s.font, s.renderer, l.value_size);
    for (const RowSpot& r : l.rows) {
        // The index is used unchecked: rows removed after the layout was made would be read out of
        // bounds.
        const MenuRow& row = s.rows[static_cast<size_t>(r.index)];
        const float alpha = (r.index == s.focused_row ? 1.0f : 0.72f) * s.page_fade;
        draw_shadowed_text(label_atlas, s.renderer, l.row_size, r.label_x, r.baseline, row.label,
                           SDL_FColor{1, 1, 1, alpha});
        if (r.value.empty()) continue;
        // The text is the layout's, but the colour is chosen from the row's own value, so it does
        // not depend on how the layout fitted the text.
        draw_shadowed_text(value_atlas, s.renderer, l.value_size, r.value_x, r.value_baseline,
                           r.value, with_alpha(value_colour(row.value), alpha));
    }
}

}  // namespace

void draw_menu_list(LauncherState& s, DrawParts parts) {
    if (draws_still(parts)) draw_rows(s);
    // Without rows nothing has the focus, so there is nothing to mark.
    if (s.rows.empty() || !draws_moving(parts)) return;
    const FrameLayout& l = s.layout;
    const SDL_FColor white{1, 1, 1, pulse_alpha(s.anim_seconds, s.page_fade)};
    draw_chevron(&s.draw_renderer, l.marker_left_x, l.marker_y, l.marker_size, -1, l.marker_stroke,
                 white);
    draw_chevron(&s.draw_renderer, l.marker_right_x, l.marker_y, l.marker_size, +1, l.marker_stroke,
                 white);
}

void draw_page_extras(LauncherState& s, DrawParts parts) {
    if (s.page == MenuPage::Controls && draws_still(parts)) draw_keyboard_card(s);
    if (s.layout.badge_shown) draw_shader_badge(s, parts);
}
