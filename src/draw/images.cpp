#include "draw/images.h"

#include <SDL3/SDL.h>
#include <stb_image.h>

#include <cmath>
#include <cstdio>

#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/path_join.h"

void DecodedImage::Free::operator()(uint8_t* pixels) const {
    stbi_image_free(pixels);
}

DecodedImage decode_image_file(const std::filesystem::path& path) {
    DecodedImage image;
    std::FILE* file = platform::open_file(path, "rb");
    if (!file) return image;
    int channels = 0;
    uint8_t* pixels = stbi_load_from_file(file, &image.width, &image.height, &channels, 4);
    std::fclose(file);
    if (!pixels) {
        image.width = image.height = 0;
        return image;
    }
    image.pixels.reset(pixels);
    return image;
}

Image load_image_texture(SDL_Renderer* renderer, const std::filesystem::path& path) {
    Image image;
    DecodedImage decoded = decode_image_file(path);
    if (!decoded.pixels) return image;
    image.width = static_cast<float>(decoded.width);
    image.height = static_cast<float>(decoded.height);
    if (!renderer) return image;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                          decoded.width, decoded.height);
    if (!texture) return image;  // larger than the renderer allows, or out of memory
    SDL_UpdateTexture(texture, nullptr, decoded.pixels.get(), decoded.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
    image.texture = texture;
    const size_t count = static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height);
    image.opaque = true;
    const uint8_t* rgba = decoded.pixels.get();
    for (size_t i = 0; i < count && image.opaque; ++i)
        image.opaque = rgba[i * 4 + 3] == 255;
    return image;
}

SDL_Surface* make_default_icon() {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return nullptr;
    for (int y = 0; y < 64; ++y) {
        auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < 64; ++x) {
            float fx = x - 32 + 0.5f;
            float fy = y - 32 + 0.5f;
            float r = std::sqrt(fx * fx + fy * fy);
            float ex = std::fabs(fx) - 9;
            float smile = std::sqrt(fx * fx + (fy - 2) * (fy - 2));
            bool eye = ex * ex + (fy + 7) * (fy + 7) < 14;
            bool mouth = fy > 4 && smile > 13 && smile < 17;
            uint8_t rgba[4];
            if (r >= 31) {
                rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
            } else if (eye || mouth) {
                rgba[0] = 60, rgba[1] = 40, rgba[2] = 20, rgba[3] = 255;
            } else if (r >= 28) {
                rgba[0] = 240, rgba[1] = 120, rgba[2] = 20, rgba[3] = 255;
            } else {
                rgba[0] = 255, rgba[1] = 200, rgba[2] = 40, rgba[3] = 255;
            }
            std::copy(rgba, rgba + 4, row + x * 4);
        }
    }
    return surface;
}

IconSize set_window_icon(SDL_Window* window, const std::filesystem::path& logo) {
    if (!window) return {};
    DecodedImage decoded = decode_image_file(logo);
    if (decoded.pixels) {
        SDL_Surface* surface =
            SDL_CreateSurfaceFrom(decoded.width, decoded.height, SDL_PIXELFORMAT_ABGR8888,
                                  decoded.pixels.get(), decoded.width * 4);
        if (surface) {
            SDL_SetWindowIcon(window, surface);
            SDL_DestroySurface(surface);
            return {decoded.width, decoded.height};
        }
    }
    if (SDL_Surface* face = make_default_icon()) {
        const IconSize size{face->w, face->h};
        SDL_SetWindowIcon(window, face);
        SDL_DestroySurface(face);
        return size;
    }
    return {};
}

std::filesystem::path logo_file(const std::filesystem::path& work_dir) {
    return join_path(work_dir, "title-logo.png");
}

std::filesystem::path background_jpeg_file(const std::filesystem::path& work_dir) {
    return join_path(work_dir, "launcher-background.jpg");
}

std::filesystem::path background_png_file(const std::filesystem::path& work_dir) {
    return join_path(work_dir, "launcher-background.png");
}

namespace {

Image load_background(SDL_Renderer* renderer, const std::filesystem::path& work_dir) {
    Image background = load_image_texture(renderer, background_jpeg_file(work_dir));
    if (!background.texture)
        background = load_image_texture(renderer, background_png_file(work_dir));
    return background;
}

void replace(Image& slot, Image fresh) {
    if (slot.texture) SDL_DestroyTexture(slot.texture);
    slot = fresh;
}

}  // namespace

void load_images(SDL_Renderer* renderer, const std::filesystem::path& work_dir, Image& logo,
                 Image& background) {
    logo = load_image_texture(renderer, logo_file(work_dir));
    background = load_background(renderer, work_dir);
    platform::release_free_memory();  // the decoded pixels, now in their textures
}

void reload_images(SDL_Renderer* renderer, const std::filesystem::path& work_dir, Image& logo,
                   Image& background) {
    replace(logo, load_image_texture(renderer, logo_file(work_dir)));
    replace(background, load_background(renderer, work_dir));
    platform::release_free_memory();
}
