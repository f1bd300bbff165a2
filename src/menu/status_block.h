// The status block under the menu list; text_fit, shared with the list drawing.
#pragma once

#include <string>
#include <string_view>

struct GlyphAtlas;

// The text, or a copy shortened to fit `max_width` with "..." at its end. At least four bytes
// of the text are kept; a maximum of 0 or less, or no atlas (no font), leaves it unchanged.
std::string text_fit(const GlyphAtlas* atlas, std::string_view text, float max_width);
