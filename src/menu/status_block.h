// The status block under the menu list: what it shows (a pure function of the state) and its
// drawing; text_fit and draw_bullet_text, shared with the list drawing.
#pragma once

#include <SDL3/SDL_pixels.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "draw/draw_parts.h"
#include "draw/palette.h"
#include "menu/status_line.h"

struct GlyphAtlas;
struct LauncherState;

enum class StatusIcon { None, Spinner, CheckMark, Cross };

struct StatusBlockContent {
    std::string headline;  // empty: not drawn
    SDL_FColor colour = kGood;
    StatusIcon icon = StatusIcon::None;
    std::string subline;  // may hold 0x7F separators, drawn as dots
    // Bytes at the headline's end that shortening keeps (the percent and time left of the
    // install line, the error code of a verdict); the rest gives way first.
    size_t headline_keep = 0;
    bool subline_path = false;  // a path: shortened in its middle, keeping the file's name
    bool bar = false;
    double fraction = 0;       // of the bar, 0 ... 1
    int64_t minutes_left = 0;  // with the bar
};

// What the status block shows for the page and state; reads the disk for build, scripts and the
// game folder (nothing is cached). now_ticks: SDL_GetTicks() of the frame.
StatusBlockContent status_block_content(const LauncherState& state, uint64_t now_ticks);

// Draws the block with this frame's content; changes nothing in the state but the font's
// atlases. Only the spinner moves.
void draw_status_block(LauncherState& state, const StatusBlockContent& content,
                       DrawParts parts = DrawParts::All);

// Draws text in segments split at 0x7F, each over its shadow, with a dot between them.
void draw_bullet_text(LauncherState& state, float x, float y, std::string_view text, float size,
                      SDL_FColor colour);

// The text, or a copy shortened to fit `max_width` with "..." at its end. A shortened copy is
// never wider than the maximum and never longer than the text (where not even one byte and
// "..." fit, it is the bytes that fit, without dots). A maximum of 0 or less, or no atlas (no
// font), leaves the text unchanged.
std::string text_fit(const GlyphAtlas* atlas, std::string_view text, float max_width);
// The same, keeping the text's last `keep` bytes whole: the "..." goes before them.
std::string text_fit_keeping_end(const GlyphAtlas* atlas, std::string_view text, float max_width,
                                 size_t keep);
// The same, with the "..." in the middle: the start and the end both show (two file names
// that differ only at their end stay apart).
std::string text_fit_middle(const GlyphAtlas* atlas, std::string_view text, float max_width);
