// A picture as a texture, with its size (the logo and the background).
#pragma once

struct SDL_Texture;

struct Image {
    // ABGR8888, static, blended, linear scaling. Owned by the renderer; null = none.
    SDL_Texture* texture = nullptr;
    float width = 0;  // the picture's size, kept even when its texture could not be made
    float height = 0;
    bool opaque = false;  // no pixel lets anything under it show through
};
