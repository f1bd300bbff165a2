// The launcher font and its per-size glyph atlases.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Texture;

struct GlyphAtlas {
    int pixel_size = 0;
    SDL_Texture* texture = nullptr;  // owned by the renderer
};

struct Font {
    std::vector<uint8_t> file_bytes;  // empty: no font, every text operation does nothing
    std::vector<GlyphAtlas> atlases;
};
