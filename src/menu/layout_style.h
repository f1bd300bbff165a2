// Every number that places or sizes something in the frame, named once. The layout
// (frame_layout.cpp) reads these and writes what it makes into the layout record, which is all
// that drawing, the frame key and the mouse read.
//
// The units: W and H are the output's width and height in pixels; U is the size unit of
// layout_unit() (= H at 16:9). "Of U" means the value times U, and so on. Where a value is a
// share of another size (a text size, the row pitch), its comment names that size.
#pragma once

struct LayoutStyle {
    // Kept from the window's edges, inside the list's bounds, and the values' inset from R.
    float margin = 0.03f;  // of U
    // Kept between boxes that must not touch (the card, the logo, the status block).
    float clearance = 0.02f;  // of U
    // How far a text's letters reach under its baseline.
    float text_descent = 0.3f;  // of its size

    // The list.
    float content_left_min = 0.15f;     // of U: L is at least this far from the left ...
    float content_left_share = 0.085f;  // of W: ... and at least this
    float list_left_gap = 0.05f;        // of U: the list's left bound stands this far left of L
    float list_width_max = 0.8f;        // of U: R stands at most this far right of L ...
    float list_width_share = 0.42f;     // of W: ... and at most this
    float list_right_room = 0.045f;     // of U: a widened list ends this far inside the window
    float list_top = 0.43f;             // of H: baseline of the first visible row
    float rows_span_home = 0.34f;       // of H: first to last shown baseline, on the home page
    float rows_span = 0.4f;             // of H: the same on every other page
    float row_pitch_max = 0.075f;       // of U (written as a share of H)
    float row_text_max = 0.046f;        // of U: the largest row text, also a lone row's
    float row_text_of_pitch = 0.78f;    // of the pitch: the row text size under that cap
    float value_of_row_text = 0.74f;    // of the row text size: a value's text size
    float legible_value_pixels = 13;    // pixels: below this a value is drawn larger if it fits
    float value_gap = 0.08f;            // of U: least room between a label and its value
    float value_raise = 0.04f;          // of the row text size: a value's baseline above the row's
    float hit_above = 0.75f;            // of the pitch: the mouse meets a row this far above ...
    float hit_below = 0.25f;            // of the pitch: ... and this far under its baseline
    float step_forward_room = 0.06f;    // of U: a click this close to R steps a setting forward
    float slide = 0.03f;                // of U: rows and markers slide in from this far away

    // The focus markers (chevrons).
    float marker_size = 0.034f;     // of U
    float marker_stroke = 0.0042f;  // of U
    float marker_raise = 0.36f;     // of the row text size: their centre above the baseline

    // The status block.
    float headline_y = 0.875f;         // of H: the headline's baseline
    float headline_size = 0.033f;      // of U
    float headline_ascent = 0.8f;      // of the headline size: its letters' reach above the line
    float icon_of_headline = 0.75f;    // of the headline size: the icon's size
    float icon_left = 1.55f;           // of the icon size: the icon's left, left of the texts
    float icon_stroke = 0.0035f;       // of U
    float spinner_of_icon = 0.5f;      // of the icon size: the spinner's radius and centre's inset
    float spinner_raise = 0.33f;       // of the headline size: its centre above the baseline
    float check_raise = 0.78f;         // of the headline size: the check mark's top above it
    float cross_raise = 0.7f;          // of the headline size: the cross's top above it
    float cross_of_icon = 0.8f;        // of the icon size: the cross's size
    float subline_down = 0.048f;       // of U: the subline's baseline under the headline's
    float subline_of_headline = 0.8f;  // of the headline size: the subline's size
    float bar_up = 0.105f;             // of U: the bar's top above the headline's baseline
    float bar_width_max = 1.05f;       // of U: the bar's width is at most this ...
    float bar_width_share = 0.6f;      // of W: ... and at most this
    float bar_height = 0.016f;         // of U
    float bar_radius = 0.008f;         // of U

    // The shader badge at the top right.
    float badge_text_size = 0.027f;        // of U
    float badge_padding = 0.11f;           // of U: the badge's width beyond its text's
    float badge_side_room = 0.06f;         // of U: the width it leaves free, a margin each side
    float badge_height = 0.068f;           // of U
    float badge_middle = 0.034f;           // of U: its middle under its top
    float badge_text_after_icon = 0.045f;  // of U: the text's left after the icon's
    float badge_icon_of_text = 0.8f;       // of its text size: the check mark's size
    float badge_spinner_of_text = 0.4f;    // of its text size: spinner radius, check mark's rise
    float badge_text_down = 0.36f;         // of its text size: its baseline under the middle
    float badge_radius = 0.008f;           // of U: the outer corners
    float badge_inner_radius = 0.007f;     // of U: the inner corners
    float badge_check_stroke = 0.0032f;    // of U
    float badge_spinner_stroke = 0.003f;   // of U

    // The title: the logo picture, or the title texts without one.
    float logo_x = 0.055f;       // of W
    float logo_y = 0.055f;       // of H
    float logo_height = 0.3f;    // of U
    float title_x = 0.07f;       // of W
    float title_y = 0.17f;       // of H: the title's baseline
    float title_size = 0.075f;   // of U
    float tagline_y = 0.24f;     // of H: the tagline's baseline, at 16:9 ...
    float tagline_down = 0.07f;  // of U: ... elsewhere this far under the title's
    float tagline_size = 0.04f;  // of U

    // The KEYBOARD card of the controls page.
    float card_width_share = 0.36f;    // of W: its width is at most this ...
    float card_width_max = 0.66f;      // of U: ... and at most this
    float card_right = 0.93f;          // of W: its right edge
    float card_y = 0.17f;              // of H: its top
    float card_step = 0.044f;          // of U: between its lines
    float card_steps_tall = 13.2f;     // of the step: its height
    float card_text_size = 0.027f;     // of U
    float card_list_gap = 0.06f;       // of U: the list keeps this far left of the card
    float card_under_list = 0.6f;      // of the row text size: under the last row, its top's gap
    float card_title_of_text = 1.05f;  // of its text size: the title's size
    float card_title_down = 0.95f;     // of the step: the title's baseline under the top
    float card_first_line = 1.8f;      // of the step: the first line's baseline under the top
    float card_radius = 0.012f;        // of U: the outer corners
    float card_inner_radius = 0.011f;  // of U: the inner corners
};

inline constexpr LayoutStyle kLayoutStyle{};
