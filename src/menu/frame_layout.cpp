#include "menu/frame_layout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/state.h"
#include "draw/font.h"
#include "install/install_state.h"
#include "menu/menu_list.h"
#include "menu/pages.h"
#include "menu/status_block.h"

namespace {

struct Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool meets(const Rect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

const GlyphAtlas* atlas(LauncherState& s, float size) {
    return atlas_for_size(s.font, s.renderer, size);
}

float widest(const GlyphAtlas* a, const std::vector<MenuRow>& rows, bool labels) {
    float w = 0;
    for (const MenuRow& row : rows)
        w = std::max(w, text_width(a, labels ? row.label : row.value));
    return w;
}

// The list's rows: sizes, right bound and every visible row's place, for a right bound that
// may grow up to `right_limit` where values need the room.
struct ListFit {
    float size_fraction = 0;   // row text size, fraction of H
    float value_fraction = 0;  // value text size, fraction of H
    float right = 0;
};

// Values are drawn at 0.74 of the labels' size; below this many pixels they are hard to read.
constexpr float kLegibleValueSize = 13;
// How far the headline's letters reach above its baseline, in its size.
constexpr float kHeadlineAscent = 0.8f;

ListFit fit_list(LauncherState& s, const FrameLayout& f, float base_fraction, float right_limit) {
    const float H = f.height;
    const float U = f.unit;
    ListFit fit;
    fit.size_fraction = base_fraction;
    fit.value_fraction = 0.74f * base_fraction;
    fit.right = f.list_right;
    if (s.rows.empty() || !s.font.data.size() || !s.renderer) return fit;
    // Labels are never shortened: the text gets smaller where the widest would not fit.
    const float label_room = right_limit - f.value_inset - f.content_left;
    for (int guard = 0; guard < 64; ++guard) {
        const float size = fit.size_fraction * H;
        if (size <= kMinAtlasPixelSize ||
            widest(atlas(s, size), s.rows, true) <= std::max(label_room, 0.0f)) {
            break;
        }
        fit.size_fraction = (size - 1) / H;
    }
    const float size = fit.size_fraction * H;
    const GlyphAtlas* label = atlas(s, size);
    // In a small window the values are drawn as large as the labels, up to a legible size,
    // where every value that is whole at the usual size stays whole.
    float value_size = 0.74f * size;
    const float legible = std::min(size, kLegibleValueSize);
    if (legible > value_size) {
        const GlyphAtlas* usual = atlas(s, value_size);
        const GlyphAtlas* larger = atlas(s, legible);
        bool room = true;
        for (const MenuRow& row : s.rows) {
            if (row.value.empty()) continue;
            const float start = f.content_left + text_width(label, row.label) + 0.08f * U + 0.5f;
            if (start + text_width(usual, row.value) <= right_limit &&
                start + text_width(larger, row.value) > right_limit) {
                room = false;
            }
        }
        if (room) value_size = legible;
    }
    fit.value_fraction = value_size / H;
    const GlyphAtlas* value = atlas(s, value_size);
    float need = fit.right;
    for (const MenuRow& row : s.rows) {
        float end = f.content_left + text_width(label, row.label);
        // Half a pixel spare: the room is measured again from the other end.
        if (!row.value.empty()) end += 0.08f * U + text_width(value, row.value) + 0.5f;
        need = std::max(need, end);
    }
    if (need > fit.right) fit.right = std::max(fit.right, std::min(need, right_limit));
    return fit;
}

// Values that name a file or folder keep their end, where two of them differ.
bool names_a_file(std::string_view value) {
    return value.starts_with("Found: ") || value.starts_with("Chosen: ");
}

void place_rows(LauncherState& s, FrameLayout& f) {
    const float U = f.unit;
    const float size = f.row_size;
    const GlyphAtlas* label = atlas(s, size);
    const GlyphAtlas* value = atlas(s, f.value_size);
    // A lone row has no pitch; its band is as tall as the pitch its text size comes from.
    const float p = f.row_pitch > 0 ? f.row_pitch : size / 0.78f;
    const int shown =
        std::min(static_cast<int>(s.rows.size()) - s.first_visible_row, kMaxVisibleRows);
    f.rows.clear();
    for (int k = 0; k < shown; ++k) {
        const MenuRow& row = s.rows[static_cast<size_t>(s.first_visible_row + k)];
        RowSpot r;
        r.index = s.first_visible_row + k;
        const RowPlacement place = row_placement(s, k);
        r.label_x = place.x;
        r.baseline = place.y;
        r.label_width = text_width(label, row.label);
        r.hit_left = f.list_left - f.margin;
        r.hit_right = f.list_right + f.margin;
        r.hit_top = r.baseline - 0.75f * p;
        r.hit_bottom = r.baseline + 0.25f * p;
        if (!row.value.empty()) {
            // Measured from where the label comes to rest: a value does not slide in with its
            // label, and is not shortened while the label slides.
            const float room = f.list_right - f.content_left - r.label_width - 0.08f * U;
            r.value = names_a_file(row.value)
                          ? text_fit_middle(value, row.value, std::max(room, 1.0f))
                          : text_fit(value, row.value, std::max(room, 1.0f));
            r.value_x = f.list_right - f.value_inset - text_width(value, r.value);
            r.value_baseline = r.baseline - 0.04f * size;
        }
        // Whatever the row draws reacts to the mouse.
        r.hit_right = std::max(r.hit_right, r.label_x + r.label_width);
        f.rows.push_back(std::move(r));
    }
}

// The status block's top (the bar, else the headline's letters) stands at least a row's pitch
// under the last visible row: any closer, the headline reads as one more row. The block moves
// down as far as the window has room under its subline; the rows close up for the rest.
void keep_status_clear_of_list(LauncherState& s, FrameLayout& f, ListLayout& base, int v,
                               bool bar) {
    const float H = f.height;
    const float pitch = base.row_pitch * H;
    const float step = pitch > 0 ? pitch : base.row_text_size * H / 0.78f;
    const float last = f.list_top + static_cast<float>(std::max(v - 1, 0)) * pitch;
    auto block_top = [&] {
        return bar ? f.bar_top : f.headline_y - kHeadlineAscent * f.headline_size;
    };
    const float need = last + step - block_top();
    if (need <= 0) return;
    const float below = f.height - f.margin - (f.subline_y + 0.3f * f.subline_size);
    const float push = std::clamp(below, 0.0f, need);
    f.headline_y += push;
    f.subline_y += push;
    f.bar_top += push;
    if (push >= need || v < 2) return;
    // v rows and the gap of one pitch under them fill the room from the first row's baseline.
    const float closer = (block_top() - f.list_top) / static_cast<float>(v);
    if (closer <= 0 || closer >= pitch) return;
    base.row_pitch = closer / H;
    base.row_text_size = std::min(base.row_text_size, 0.78f * base.row_pitch);
    s.row_pitch = base.row_pitch;
    f.row_pitch = closer;
}

}  // namespace

void lay_out_frame(LauncherState& s, float W, float H) {
    s.canvas_width = W;
    s.canvas_height = H;
    FrameLayout& f = s.layout;
    f.width = W;
    f.height = H;
    const float U = layout_unit(W, H);
    f.unit = U;
    f.margin = 0.03f * U;

    // The scroll window first: the rows it shows decide the list's columns.
    const int count = static_cast<int>(s.rows.size());
    ListLayout base = list_layout(W, H, count, s.page == MenuPage::Home);
    s.list_top = base.list_top;
    s.row_pitch = base.row_pitch;
    const int v = visible_row_count(s);
    int first = s.first_visible_row;
    if (s.focused_row < first) first = s.focused_row;
    if (s.focused_row >= first + v) first = s.focused_row - v + 1;
    s.first_visible_row = std::clamp(first, 0, std::max(count - v, 0));

    f.content_left = base.content_left;
    f.list_left = base.list_left;
    f.list_right = base.list_right;
    f.list_top = base.list_top * H;
    f.row_pitch = base.row_pitch * H;
    f.value_inset = f.margin;
    f.marker_size = 0.034f * U;
    f.marker_stroke = 0.0042f * U;

    // The status block under the list. Its texts may use the window's width up to a margin:
    // nothing else stands to their right.
    f.status_left = base.content_left;
    f.headline_size = 0.033f * U;
    f.icon_size = 0.75f * f.headline_size;
    f.icon_x = f.status_left - 1.55f * f.icon_size;
    f.headline_y = 0.875f * H;
    f.icon_stroke = 0.0035f * U;
    f.text_room = W - f.margin - f.status_left;
    f.subline_y = f.headline_y + 0.048f * U;
    f.subline_size = 0.8f * f.headline_size;
    f.bar_top = f.headline_y - 0.105f * U;
    f.bar_width = status_bar_width(W, H);
    f.bar_height = 0.016f * U;
    f.bar_radius = 0.008f * U;
    const bool bar = s.page == MenuPage::Install && s.install_phase == InstallPhase::Installing;
    keep_status_clear_of_list(s, f, base, v, bar);
    const float status_top = (bar ? f.bar_top : f.headline_y - f.headline_size) - 0.02f * U;

    // The shader badge, sized for its text; smaller text where the window is too narrow.
    const char* badge_text = s.shader_pair_count > 0 ? kShadersReady : kShadersCompile;
    f.badge_text_size = 0.027f * U;
    float badge_text_width = text_width(atlas(s, f.badge_text_size), badge_text);
    while (f.badge_text_size > kMinAtlasPixelSize && 0.11f * U + badge_text_width > W - 0.06f * U) {
        f.badge_text_size -= 1;
        badge_text_width = text_width(atlas(s, f.badge_text_size), badge_text);
    }
    const ShaderBadge badge = shader_badge(W, H, badge_text_width);
    f.badge_x = badge.x;
    f.badge_y = badge.y;
    f.badge_width = badge.width;
    f.badge_height = badge.height;
    f.badge_icon_x = f.badge_x + f.margin;
    f.badge_middle = f.margin + 0.034f * U;
    f.badge_text_x = f.badge_icon_x + 0.045f * U;
    const bool badge_shown = build_present();
    const Rect badge_box{f.badge_x, f.badge_y, f.badge_x + f.badge_width,
                         f.badge_y + f.badge_height};

    // The title texts (without a logo).
    f.title_x = 0.07f * W;
    f.title_y = 0.17f * H;
    f.title_size = 0.075f * U;
    // Under the title by its own size's measure (the 16:9 picture's place, written as it has it).
    f.tagline_y = U == H ? 0.24f * H : f.title_y + 0.07f * U;
    f.tagline_size = 0.04f * U;

    // The list: its right bound grows into free room where a value needs it, up to the
    // chevron's room inside the window (or the card's left, beside the card).
    const float full_limit = W - 0.045f * U;
    ListFit fit = fit_list(s, f, base.row_text_size, full_limit);

    // The KEYBOARD card: at its place right of the list where it stands clear; else under the
    // list; else, where neither has room, it is left out (the subline names the game's own
    // controls page).
    f.card_shown = false;
    if (s.page == MenuPage::Controls) {
        const KeyboardCard c = keyboard_card(W, H);
        f.card_text_size = 0.027f * U;
        f.card_inset = f.margin;
        f.card_step = c.step;
        f.card_height = c.height;
        const GlyphAtlas* line = atlas(s, f.card_text_size);
        float actions = 0;
        float keys = 0;
        for (const KeyLineText& k : keyboard_lines()) {
            actions = std::max(actions, text_width(line, k.action));
            keys = std::max(keys, text_width(line, k.keys));
        }
        const float need = 2 * f.card_inset + actions + f.margin + keys;
        const float width = std::max(c.width, need);
        auto list_box = [&](float right, float size_fraction) {
            const float last = f.list_top + static_cast<float>(std::max(v - 1, 0)) * f.row_pitch;
            return Rect{f.list_left - f.margin, f.list_top - size_fraction * H, right + f.margin,
                        last + 0.3f * size_fraction * H};
        };
        const float title_width = std::max(text_width(atlas(s, f.title_size), kTitleText),
                                           text_width(atlas(s, f.tagline_size), kTaglineText));
        Rect title_box{f.title_x, f.title_y - f.title_size, f.title_x + title_width,
                       f.tagline_y + 0.3f * f.tagline_size};
        if (s.logo.texture) title_box = Rect{};  // the logo gives way to the card
        auto clear_of_all = [&](const Rect& card, const Rect& list) {
            return card.left >= 0.02f * U && card.right <= W - 0.02f * U && card.top >= 0.02f * U &&
                   card.bottom <= status_top && !card.meets(list) &&
                   !(badge_shown && card.meets(badge_box)) && !card.meets(title_box);
        };
        // Beside the list, at its place: the list keeps left of it.
        Rect beside{0.93f * W - width, c.y, 0.93f * W, c.y + c.height};
        ListFit narrow =
            fit_list(s, f, base.row_text_size, std::min(full_limit, beside.left - 0.06f * U));
        const float last = f.list_top + static_cast<float>(std::max(v - 1, 0)) * f.row_pitch;
        Rect under{f.content_left, last + 0.6f * fit.size_fraction * H, f.content_left + width, 0};
        under.bottom = under.top + c.height;
        if (clear_of_all(beside, list_box(fit.right, fit.size_fraction))) {
            f.card_shown = true;  // clear of the list as it is (a tall window)
            f.card_x = beside.left;
            f.card_y = beside.top;
        } else if (narrow.size_fraction == fit.size_fraction &&
                   clear_of_all(beside, list_box(narrow.right, narrow.size_fraction))) {
            fit = narrow;  // the list's values use the room left of the card
            f.card_shown = true;
            f.card_x = beside.left;
            f.card_y = beside.top;
        } else if (clear_of_all(under, list_box(fit.right, fit.size_fraction))) {
            f.card_shown = true;
            f.card_x = under.left;
            f.card_y = under.top;
        }
        f.card_width = width;
    }

    f.list_right = fit.right;
    // A click this far right on an adjustable row steps it forward; further left, back.
    f.forward_from = f.list_right - 0.06f * U;
    s.row_text_size = fit.size_fraction;
    f.row_size = fit.size_fraction * H;
    f.value_size = fit.value_fraction * H;
    s.content_left = f.content_left;
    s.list_left = f.list_left;
    s.list_right = f.list_right;
    place_rows(s, f);

    // The logo: as tall as the 16:9 picture has it, smaller where it would reach the badge,
    // the card or the window's edge.
    const Image& logo = s.logo;
    f.logo_x = 0.055f * W;
    f.logo_y = 0.055f * H;
    f.logo_height = 0.3f * U;
    f.logo_width = logo.height > 0 ? logo.width * f.logo_height / logo.height : 0;
    float logo_end = W - f.margin;
    const Rect logo_box{f.logo_x, f.logo_y, f.logo_x + f.logo_width, f.logo_y + f.logo_height};
    if (badge_shown && logo_box.meets(Rect{0, badge_box.top, W, badge_box.bottom}))
        logo_end = std::min(logo_end, f.badge_x - 0.02f * U);
    if (f.card_shown && logo_box.meets(Rect{0, f.card_y, W, f.card_y + f.card_height}))
        logo_end = std::min(logo_end, f.card_x - 0.02f * U);
    // Nor into the list below it.
    const float logo_bottom = f.list_top - f.row_size - 0.02f * U;
    if (f.logo_width > 0 && f.logo_x + f.logo_width > logo_end) {
        const float scale = std::max(logo_end - f.logo_x, 0.0f) / f.logo_width;
        f.logo_width *= scale;
        f.logo_height *= scale;
    }
    if (f.logo_height > 0 && f.logo_y + f.logo_height > logo_bottom) {
        const float scale = std::max(logo_bottom - f.logo_y, 0.0f) / f.logo_height;
        f.logo_width *= scale;
        f.logo_height *= scale;
    }
}

void lay_out_list(LauncherState& state, float W, float H) {
    lay_out_frame(state, W, H);
}

void update_list_layout(LauncherState& state) {
    lay_out_frame(state, state.canvas_width, state.canvas_height);
}
