// A texture with its size.
#pragma once

struct SDL_Texture;

struct Image {
    SDL_Texture* texture = nullptr;  // owned by the renderer; null = none
    float width = 0;
    float height = 0;
};
