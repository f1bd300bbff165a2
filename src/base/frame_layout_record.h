// Where everything of a frame stands, made once per frame from the output size W x H (and
// the texts it must hold): the list and its rows, the focus markers, the status block, the
// KEYBOARD card, the shader badge and the title. Drawing, the frame key and the mouse read
// only this record, so what reacts is what is drawn. All values are output pixels but for the
// three shares of H the launcher's state keeps of the list. The numbers it is made from are
// named in menu/layout_style.h.
//
// Sizes come from the unit U, the shorter of H and the height a 16:9 window of this width
// would have: at 16:9 U = H and every place is the 16:9 picture's; in a portrait or 4:3
// window the texts are sized for the width they have, not for the height.
// Plain data only, so that the launcher's state can hold it without reaching the code that
// fills it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

// One visible row of the list.
struct RowSpot {
    int index = 0;  // in rows
    float label_x = 0;
    float baseline = 0;
    float label_width = 0;
    std::string value;  // as drawn: shortened to the room it has
    float value_x = 0;
    float value_baseline = 0;
    // The band that the mouse meets: the label, the value and the gap between.
    float hit_left = 0;
    float hit_top = 0;
    float hit_right = 0;
    float hit_bottom = 0;
};

struct FrameLayout {
    float width = 0;   // W
    float height = 0;  // H
    float unit = 0;    // U
    float margin = 0;  // kept from the window's edges, and inside the list's bounds

    // The list.
    float content_left = 0;  // L: x of the labels
    float list_left = 0;
    float list_right = 0;  // R
    float list_top = 0;    // baseline of the first visible row
    float row_pitch = 0;   // 0 with fewer than 2 rows
    float row_size = 0;    // label text size
    // The same three as shares of H, as the launcher's state keeps them.
    float list_top_share = 0;
    float row_pitch_share = 0;
    float row_size_share = 0;
    float value_size = 0;
    float value_inset = 0;   // values end this far inside R
    float forward_from = 0;  // a click right of this steps an adjustable row forward
    std::vector<RowSpot> rows;

    // Focus markers: the two chevrons' centres, outside the list's bounds (nearer while the
    // page slides in), at the height of the gliding focus.
    float marker_left_x = 0;
    float marker_right_x = 0;
    float marker_y = 0;
    float marker_size = 0;
    float marker_stroke = 0;

    // The status block.
    float status_left = 0;
    float headline_y = 0;
    float headline_size = 0;
    float icon_size = 0;
    float icon_x = 0;
    float icon_stroke = 0;
    float text_room = 0;  // headline and subline end before status_left + text_room
    float subline_y = 0;
    float subline_size = 0;
    float bar_top = 0;
    float bar_width = 0;
    float bar_height = 0;
    float bar_radius = 0;
    // The icon left of the headline: the spinner's centre and radius, the check mark's top,
    // the cross's top and size (the check mark is icon_size large).
    float spinner_x = 0;
    float spinner_y = 0;
    float spinner_radius = 0;
    float check_y = 0;
    float cross_y = 0;
    float cross_size = 0;

    // The KEYBOARD card of the controls page; not drawn where it has no room.
    bool card_shown = false;
    float card_x = 0;
    float card_y = 0;
    float card_width = 0;
    float card_height = 0;
    float card_step = 0;       // between its lines
    float card_text_size = 0;  // of its lines
    float card_inset = 0;      // of its texts from its left and right edges
    float card_radius = 0;
    float card_inner_radius = 0;
    float card_title_size = 0;
    float card_title_y = 0;
    float card_first_line = 0;  // the first line's baseline under card_y, in steps

    // The shader badge at the top right, shown while the game is built.
    bool badge_shown = false;
    float badge_x = 0;
    float badge_y = 0;
    float badge_width = 0;
    float badge_height = 0;
    float badge_text_size = 0;
    float badge_icon_x = 0;
    float badge_middle = 0;
    float badge_text_x = 0;
    float badge_text_y = 0;
    float badge_radius = 0;
    float badge_inner_radius = 0;
    float badge_icon_size = 0;  // the check mark's
    float badge_check_y = 0;    // its top
    float badge_check_stroke = 0;
    float badge_spinner_x = 0;
    float badge_spinner_radius = 0;
    float badge_spinner_stroke = 0;

    // The title: the logo picture, or the two title texts without one.
    float logo_x = 0;
    float logo_y = 0;
    float logo_width = 0;
    float logo_height = 0;
    float title_x = 0;
    float title_y = 0;
    float title_size = 0;
    float tagline_y = 0;
    float tagline_size = 0;
};

// The size unit of a W x H output: the shorter of H and the 16:9 height of the width.
inline float layout_unit(float W, float H) {
    return std::min(H, W * 9.0f / 16.0f);
}
