#include "menu/frame_layout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/state.h"
#include "draw/font.h"
#include "menu/layout_style.h"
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

constexpr const LayoutStyle& st = kLayoutStyle;

ListFit fit_list(LauncherState& s, const FrameLayout& f, float base_fraction, float right_limit) {
    const float H = f.height;
    const float U = f.unit;
    ListFit fit;
    fit.size_fraction = base_fraction;
    fit.value_fraction = st.value_of_row_text * base_fraction;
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
    float value_size = st.value_of_row_text * size;
    const float legible = std::min(size, st.legible_value_pixels);
    if (legible > value_size) {
        const GlyphAtlas* usual = atlas(s, value_size);
        const GlyphAtlas* larger = atlas(s, legible);
        bool room = true;
        for (const MenuRow& row : s.rows) {
            if (row.value.empty()) continue;
            const float start =
                f.content_left + text_width(label, row.label) + st.value_gap * U + 0.5f;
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
        if (!row.value.empty()) end += st.value_gap * U + text_width(value, row.value) + 0.5f;
        need = std::max(need, end);
    }
    if (need > fit.right) fit.right = std::max(fit.right, std::min(need, right_limit));
    return fit;
}

// Values that name a file or folder keep their end, where two of them differ.
bool names_a_file(std::string_view value) {
    return value.starts_with("Found: ") || value.starts_with("Chosen: ");
}

// Visible row k (from first_visible_row): its label x, sliding in from the right while the page
// fades in, and its baseline.
void place_row(const LauncherState& s, const FrameLayout& f, int k, RowSpot& r) {
    const float H = f.height;
    r.label_x = f.content_left + (1 - s.page_fade) * st.slide * f.unit;
    r.baseline = (static_cast<float>(k) * f.row_pitch_share + f.list_top_share) * H;
}

void place_rows(LauncherState& s, FrameLayout& f) {
    const float U = f.unit;
    const float size = f.row_size;
    const GlyphAtlas* label = atlas(s, size);
    const GlyphAtlas* value = atlas(s, f.value_size);
    // A lone row has no pitch; its band is as tall as the pitch its text size comes from.
    const float p = f.row_pitch > 0 ? f.row_pitch : size / st.row_text_of_pitch;
    const int shown =
        std::min(static_cast<int>(s.rows.size()) - s.first_visible_row, kMaxVisibleRows);
    f.rows.clear();
    for (int k = 0; k < shown; ++k) {
        const MenuRow& row = s.rows[static_cast<size_t>(s.first_visible_row + k)];
        RowSpot r;
        r.index = s.first_visible_row + k;
        place_row(s, f, k, r);
        r.label_width = text_width(label, row.label);
        r.hit_left = f.list_left - f.margin;
        r.hit_right = f.list_right + f.margin;
        r.hit_top = r.baseline - st.hit_above * p;
        r.hit_bottom = r.baseline + st.hit_below * p;
        if (!row.value.empty()) {
            // Measured from where the label comes to rest: a value does not slide in with its
            // label, and is not shortened while the label slides.
            const float room = f.list_right - f.content_left - r.label_width - st.value_gap * U;
            r.value = names_a_file(row.value)
                          ? text_fit_middle(value, row.value, std::max(room, 1.0f))
                          : text_fit(value, row.value, std::max(room, 1.0f));
            r.value_x = f.list_right - f.value_inset - text_width(value, r.value);
            r.value_baseline = r.baseline - st.value_raise * size;
        }
        // Whatever the row draws reacts to the mouse.
        r.hit_right = std::max(r.hit_right, r.label_x + r.label_width);
        f.rows.push_back(std::move(r));
    }
}

// The status block's top (the bar, else the headline's letters) stands at least a row's pitch
// under the last visible row: any closer, the headline reads as one more row. The block moves
// down as far as the window has room under its subline; the rows close up for the rest.
void keep_status_clear_of_list(FrameLayout& f, ListLayout& base, int v, bool bar) {
    const float H = f.height;
    const float pitch = base.row_pitch * H;
    const float step = pitch > 0 ? pitch : base.row_text_size * H / st.row_text_of_pitch;
    const float last = f.list_top + static_cast<float>(std::max(v - 1, 0)) * pitch;
    auto block_top = [&] {
        return bar ? f.bar_top : f.headline_y - st.headline_ascent * f.headline_size;
    };
    const float need = last + step - block_top();
    if (need <= 0) return;
    const float below = f.height - f.margin - (f.subline_y + st.text_descent * f.subline_size);
    const float push = std::clamp(below, 0.0f, need);
    f.headline_y += push;
    f.subline_y += push;
    f.bar_top += push;
    if (push >= need || v < 2) return;
    // v rows and the gap of one pitch under them fill the room from the first row's baseline.
    const float closer = (block_top() - f.list_top) / static_cast<float>(v);
    if (closer <= 0 || closer >= pitch) return;
    base.row_pitch = closer / H;
    base.row_text_size = std::min(base.row_text_size, st.row_text_of_pitch * base.row_pitch);
    f.row_pitch = closer;
}

// The chevrons beside the gliding focus, nearer the list while the page slides in.
void place_markers(const LauncherState& s, FrameLayout& f) {
    const float H = f.height;
    const float U = f.unit;
    const float g = (1 - s.page_fade) * st.slide * U;
    f.marker_left_x = f.list_left - g;
    f.marker_right_x = f.list_right + g;
    f.marker_y = ((s.focus_glide - static_cast<float>(s.first_visible_row)) * f.row_pitch_share +
                  f.list_top_share) *
                     H -
                 st.marker_raise * f.row_size_share * H;
    f.marker_size = st.marker_size * U;
    f.marker_stroke = st.marker_stroke * U;
}

// The status block's places, before it keeps clear of the list. Its texts may use the
// window's width up to a margin: nothing else stands to their right.
void place_status_block(FrameLayout& f) {
    const float W = f.width;
    const float H = f.height;
    const float U = f.unit;
    f.status_left = f.content_left;
    f.headline_size = st.headline_size * U;
    f.icon_size = st.icon_of_headline * f.headline_size;
    f.icon_x = f.status_left - st.icon_left * f.icon_size;
    f.headline_y = st.headline_y * H;
    f.icon_stroke = st.icon_stroke * U;
    f.text_room = W - f.margin - f.status_left;
    f.subline_y = f.headline_y + st.subline_down * U;
    f.subline_size = st.subline_of_headline * f.headline_size;
    f.bar_top = f.headline_y - st.bar_up * U;
    f.bar_width = std::min(st.bar_width_max * U, st.bar_width_share * W);
    f.bar_height = st.bar_height * U;
    f.bar_radius = st.bar_radius * U;
}

// The headline's icon, once the block has its final place.
void place_status_icon(FrameLayout& f) {
    const float e = f.headline_size;
    const float h = f.headline_y;
    f.spinner_x = f.icon_x + st.spinner_of_icon * f.icon_size;
    f.spinner_y = h - st.spinner_raise * e;
    f.spinner_radius = st.spinner_of_icon * f.icon_size;
    f.check_y = h - st.check_raise * e;
    f.cross_y = h - st.cross_raise * e;
    f.cross_size = st.cross_of_icon * f.icon_size;
}

// The shader badge, sized for its text; smaller text where the window is too narrow.
void place_badge(LauncherState& s, FrameLayout& f) {
    const float W = f.width;
    const float H = f.height;
    const float U = f.unit;
    const char* badge_text = s.shader_pair_count > 0 ? kShadersReady : kShadersCompile;
    f.badge_text_size = st.badge_text_size * U;
    float badge_text_width = text_width(atlas(s, f.badge_text_size), badge_text);
    while (f.badge_text_size > kMinAtlasPixelSize &&
           st.badge_padding * U + badge_text_width > W - st.badge_side_room * U) {
        f.badge_text_size -= 1;
        badge_text_width = text_width(atlas(s, f.badge_text_size), badge_text);
    }
    const ShaderBadge badge = shader_badge(W, H, badge_text_width);
    f.badge_shown = s.row_facts.build_present;
    f.badge_x = badge.x;
    f.badge_y = badge.y;
    f.badge_width = badge.width;
    f.badge_height = badge.height;
    f.badge_icon_x = f.badge_x + f.margin;
    f.badge_middle = f.margin + st.badge_middle * U;
    f.badge_text_x = f.badge_icon_x + st.badge_text_after_icon * U;
    const float t = f.badge_text_size;
    f.badge_text_y = f.badge_middle + st.badge_text_down * t;
    f.badge_radius = st.badge_radius * U;
    f.badge_inner_radius = st.badge_inner_radius * U;
    f.badge_icon_size = st.badge_icon_of_text * t;
    f.badge_check_y = f.badge_middle - st.badge_spinner_of_text * t;
    f.badge_check_stroke = st.badge_check_stroke * U;
    f.badge_spinner_x = f.badge_icon_x + st.badge_spinner_of_text * t;
    f.badge_spinner_radius = st.badge_spinner_of_text * t;
    f.badge_spinner_stroke = st.badge_spinner_stroke * U;
}

// The KEYBOARD card: at its place right of the list where it stands clear; else under the
// list; else, where neither has room, it is left out (the subline names the game's own
// controls page). Where it stands beside the list, the list's values may keep left of it:
// `fit` becomes that list.
void place_card(LauncherState& s, FrameLayout& f, const ListLayout& base, int v, float status_top,
                float full_limit, ListFit& fit) {
    const float W = f.width;
    const float H = f.height;
    const float U = f.unit;
    f.card_shown = false;
    if (s.page != MenuPage::Controls) return;
    const KeyboardCard c = keyboard_card(W, H);
    f.card_text_size = st.card_text_size * U;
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
    const float last = f.list_top + static_cast<float>(std::max(v - 1, 0)) * f.row_pitch;
    auto list_box = [&](float right, float size_fraction) {
        return Rect{f.list_left - f.margin, f.list_top - size_fraction * H, right + f.margin,
                    last + st.text_descent * size_fraction * H};
    };
    const float title_width = std::max(text_width(atlas(s, f.title_size), kTitleText),
                                       text_width(atlas(s, f.tagline_size), kTaglineText));
    Rect title_box{f.title_x, f.title_y - f.title_size, f.title_x + title_width,
                   f.tagline_y + st.text_descent * f.tagline_size};
    if (s.logo.texture) title_box = Rect{};  // the logo gives way to the card
    const Rect badge_box{f.badge_x, f.badge_y, f.badge_x + f.badge_width,
                         f.badge_y + f.badge_height};
    const float keep = st.clearance * U;
    auto clear_of_all = [&](const Rect& card, const Rect& list) {
        return card.left >= keep && card.right <= W - keep && card.top >= keep &&
               card.bottom <= status_top && !card.meets(list) &&
               !(f.badge_shown && card.meets(badge_box)) && !card.meets(title_box);
    };
    // Beside the list, at its place: the list keeps left of it.
    const float right = st.card_right * W;
    Rect beside{right - width, c.y, right, c.y + c.height};
    ListFit narrow = fit_list(s, f, base.row_text_size,
                              std::min(full_limit, beside.left - st.card_list_gap * U));
    Rect under{f.content_left, last + st.card_under_list * fit.size_fraction * H,
               f.content_left + width, 0};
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
    f.card_radius = st.card_radius * U;
    f.card_inner_radius = st.card_inner_radius * U;
    f.card_title_size = st.card_title_of_text * f.card_text_size;
    f.card_title_y = f.card_y + st.card_title_down * f.card_step;
    f.card_first_line = st.card_first_line;
}

// The logo: as tall as the 16:9 picture has it, smaller where it would reach the badge, the
// card, the window's edge or the list below it.
void place_logo(const LauncherState& s, FrameLayout& f) {
    const float W = f.width;
    const float H = f.height;
    const float U = f.unit;
    const Image& logo = s.logo;
    f.logo_x = st.logo_x * W;
    f.logo_y = st.logo_y * H;
    f.logo_height = st.logo_height * U;
    f.logo_width = logo.height > 0 ? logo.width * f.logo_height / logo.height : 0;
    float logo_end = W - f.margin;
    const float keep = st.clearance * U;
    const Rect logo_box{f.logo_x, f.logo_y, f.logo_x + f.logo_width, f.logo_y + f.logo_height};
    if (f.badge_shown && logo_box.meets(Rect{0, f.badge_y, W, f.badge_y + f.badge_height}))
        logo_end = std::min(logo_end, f.badge_x - keep);
    if (f.card_shown && logo_box.meets(Rect{0, f.card_y, W, f.card_y + f.card_height}))
        logo_end = std::min(logo_end, f.card_x - keep);
    const float logo_bottom = f.list_top - f.row_size - keep;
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

// The state's copies of the list's geometry, which the launcher keeps beside the record.
void copy_list_fields(LauncherState& s) {
    const FrameLayout& f = s.layout;
    s.canvas_width = f.width;
    s.canvas_height = f.height;
    s.content_left = f.content_left;
    s.list_left = f.list_left;
    s.list_right = f.list_right;
    s.list_top = f.list_top_share;
    s.row_pitch = f.row_pitch_share;
    s.row_text_size = f.row_size_share;
}

}  // namespace

void lay_out_frame(LauncherState& s, float W, float H) {
    FrameLayout& f = s.layout;
    f.width = W;
    f.height = H;
    const float U = layout_unit(W, H);
    f.unit = U;
    f.margin = st.margin * U;

    // The scroll window first: the rows it shows decide the list's columns.
    const int count = static_cast<int>(s.rows.size());
    ListLayout base = list_layout(W, H, count, s.page == MenuPage::Home);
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

    // The status block under the list, clear of it.
    place_status_block(f);
    const bool bar = s.page == MenuPage::Install && s.install_phase == InstallPhase::Installing;
    keep_status_clear_of_list(f, base, v, bar);
    place_status_icon(f);
    const float status_top = (bar ? f.bar_top : f.headline_y - f.headline_size) - st.clearance * U;

    place_badge(s, f);

    // The title texts (without a logo).
    f.title_x = st.title_x * W;
    f.title_y = st.title_y * H;
    f.title_size = st.title_size * U;
    // Under the title by its own size's measure (the 16:9 picture's place, written as it has it).
    f.tagline_y = U == H ? st.tagline_y * H : f.title_y + st.tagline_down * U;
    f.tagline_size = st.tagline_size * U;

    // The list: its right bound grows into free room where a value needs it, up to the
    // chevron's room inside the window (or the card's left, beside the card).
    const float full_limit = W - st.list_right_room * U;
    ListFit fit = fit_list(s, f, base.row_text_size, full_limit);
    place_card(s, f, base, v, status_top, full_limit, fit);

    f.list_right = fit.right;
    // A click this far right on an adjustable row steps it forward; further left, back.
    f.forward_from = f.list_right - st.step_forward_room * U;
    f.row_size = fit.size_fraction * H;
    f.value_size = fit.value_fraction * H;
    f.list_top_share = base.list_top;
    f.row_pitch_share = base.row_pitch;
    f.row_size_share = fit.size_fraction;
    place_rows(s, f);
    place_markers(s, f);
    place_logo(s, f);
    copy_list_fields(s);
}
