// What every frame draws first: the clear colour, the background picture (or the gradient
// without one), the four shade quads and the title (the logo, or its texts). Drawn once into a
// layer and copied from there in later frames; the layer is drawn again when the output size,
// the images or the title's place change, or when the drifting picture has moved by half a
// pixel at any edge.
#pragma once

#include <SDL3/SDL_blendmode.h>
#include <SDL3/SDL_pixels.h>

struct LauncherState;
struct Image;
struct SDL_Renderer;
struct SDL_Texture;

// A target texture of w x h in *layer, made again when its size or format differs (then *made
// is set); null when it cannot be made. Opaque layers (SDL_BLENDMODE_NONE) take the format of
// the frame's target, blended ones ABGR8888.
SDL_Texture* make_layer(LauncherState& state, SDL_Texture*& layer, int w, int h,
                        SDL_BlendMode blend, bool* made = nullptr);

// The pixel format of the renderer's current target: a target texture's, else the output's.
SDL_PixelFormat frame_pixel_format(SDL_Renderer* renderer);

// Draws into `layer` for as long as it lives; the frame's own target is put back after.
class DrawingInto {
  public:
    DrawingInto(SDL_Renderer* renderer, SDL_Texture* layer);
    ~DrawingInto();
    DrawingInto(const DrawingInto&) = delete;
    DrawingInto& operator=(const DrawingInto&) = delete;

  private:
    SDL_Renderer* renderer_;
    SDL_Texture* frame_target_;
};

// Where the background picture lies at anim_seconds t, in output pixels.
struct PicturePlace {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

PicturePlace picture_place(const Image& picture, float W, float H, float t);

// True when the layer shows what a backdrop drawn now would show, to within half a pixel.
bool backdrop_current(const LauncherState& state, int width, int height);

// True when the picture at anim_seconds t lies half a pixel or more, at some edge, from where
// the layer has it.
bool picture_moved(const LauncherState& state, float W, float H, float t);

// Draws the backdrop and the title onto the current render target of W x H output pixels (the
// frame's layout laid out for that size).
void draw_backdrop(LauncherState& state, float W, float H);

// The same backdrop and title painted straight onto the current target, with no layer: what the
// layers must give pixel for pixel.
void paint_backdrop_unlayered(LauncherState& state, float W, float H);

// The shade layer of the window's first frames drawn on a thread of its own, by a software
// renderer on a surface, while the font and pictures load (it is most of the first frame's
// cost); the first frame of that size takes its pixels, which are the same. Only for SDL's
// software renderer. drop_early_shades waits for it and drops what was not taken.
void draw_shades_early(SDL_Renderer* renderer);
void drop_early_shades();

// After the renderer lost the contents of its target textures (a lost device on Windows), or
// with new pictures: the layers are drawn again before they are next used.
void forget_backdrop(LauncherState& state);
