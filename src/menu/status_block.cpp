#include "menu/status_block.h"

#include "draw/font.h"

std::string text_fit(const GlyphAtlas* atlas, std::string_view text, float max_width) {
    if (max_width <= 0 || text_width(atlas, text) <= max_width) return std::string(text);
    // Widths add up byte by byte, so the shortened copy is measured by subtraction.
    const float dots = text_width(atlas, "...");
    std::string_view copy = text;
    float width = text_width(atlas, copy);
    while (copy.size() > 4 && width + dots > max_width) {
        width -= text_width(atlas, copy.substr(copy.size() - 1));
        copy.remove_suffix(1);
    }
    return std::string(copy) + "...";
}
