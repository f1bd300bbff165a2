// Pictures of the work folder as textures, and the window icon.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "draw/image.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

// Decoded RGBA bytes (R, G, B, A in memory), freed with stb_image's own free.
struct DecodedImage {
    struct Free {
        void operator()(uint8_t* pixels) const;
    };
    std::unique_ptr<uint8_t, Free> pixels;
    int width = 0;
    int height = 0;
    // Made ready for a texture off the drawing thread: B, G, R, A in memory (SDL's ARGB8888,
    // the software renderer's own order, which it would otherwise convert to) and whether
    // every pixel is opaque (-1: not looked at).
    bool bgra = false;
    int opaque = -1;
};

// A PNG or JPEG file as 8-bit RGBA; no pixels when it cannot be opened or decoded.
DecodedImage decode_image_file(const std::filesystem::path& path);

// No texture on any failure.
Image load_image_texture(SDL_Renderer* renderer, const std::filesystem::path& path);

// The drawn 64 x 64 round face used as the window icon when there is no logo; null when SDL
// cannot make the surface.
SDL_Surface* make_default_icon();

// The logo file as the window icon, else the drawn face. Returns the size of the picture given
// to the window ({0, 0} when there is no window or no picture could be made).
struct IconSize {
    int width = 0;
    int height = 0;
};
IconSize set_window_icon(SDL_Window* window, const std::filesystem::path& logo_file);

// The files of the work folder, in the order tried.
std::filesystem::path logo_file(const std::filesystem::path& work_dir);
std::filesystem::path background_jpeg_file(const std::filesystem::path& work_dir);
std::filesystem::path background_png_file(const std::filesystem::path& work_dir);

// The logo, and the background from the JPEG or, only when that gave no texture, the PNG.
// Takes what decode_images_early decoded for the same folder.
void load_images(SDL_Renderer* renderer, const std::filesystem::path& work_dir, Image& logo,
                 Image& background);
// Decodes the pictures of load_images on a thread of their own while the window is being made
// (the JPEG takes about as long as that); load_images waits for them.
void decode_images_early(const std::filesystem::path& work_dir);
// After an install: the same files again; the new pictures replace the old ones, so pictures
// that the install put into the work folder appear without a restart.
void reload_images(SDL_Renderer* renderer, const std::filesystem::path& work_dir, Image& logo,
                   Image& background);
