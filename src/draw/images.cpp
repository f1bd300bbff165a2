/*
 * Decodes the work folder's pictures with stb_image and turns them into SDL textures or the window
 * icon. Decoding needs no renderer, so it can run on a worker thread; texture_of makes the
 * textures later on the caller's thread. decode_images_early parks the running decode in a single
 * static slot, and load_images empties that slot, waiting for the result if it belongs to the same
 * folder and decoding on the spot otherwise. load_images overwrites its outputs without destroying
 * what they held, while reload_images destroys the textures it replaces.
 */
#include "draw/images.h"

#include <SDL3/SDL.h>
#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <system_error>
#include <utility>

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
    // The final 4 makes stb expand every file to four channels, so a row is width * 4 bytes
    // everywhere below, whatever count the file itself had.
    uint8_t* pixels = stbi_load_from_file(file, &image.width, &image.height, &channels, 4);
    std::fclose(file);
    if (!pixels) {
        // stb may have written a size before it failed; clearing it keeps "no pixels" and "no
        // size" together.
        image.width = image.height = 0;
        return image;
    }
    image.pixels.reset(pixels);
    return image;
}

namespace {

// The size is filled in before the first step that can fail, so a decoded picture keeps it without
// a texture; `opaque` stays false in that case.
Image texture_of(SDL_Renderer* renderer, const DecodedImage& decoded) {
    Image image;
    if (!decoded.pixels) return image;
    image.width = static_cast<float>(decoded.width);
    image.height = static_cast<float>(decoded.height);
    if (!renderer) return image;
    // SDL names these formats by the packed 32-bit value, so on a little-endian machine ABGR8888
    // is R, G, B, A in memory and ARGB8888 is B, G, R, A.
    const SDL_PixelFormat format =
        decoded.bgra ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_ABGR8888;
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC,
                                             decoded.width, decoded.height);
    if (!texture) return image;  // larger than the renderer allows, or out of memory
    SDL_UpdateTexture(texture, nullptr, decoded.pixels.get(), decoded.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
    image.texture = texture;
    // 0 or 1 means ready_for_texture already looked at the alpha bytes; -1 falls through to the
    // scan below.
    if (decoded.opaque >= 0) {
        image.opaque = decoded.opaque == 1;
        return image;
    }
    const size_t count = static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height);
    image.opaque = true;
    const uint8_t* rgba = decoded.pixels.get();
    // Stops at the first pixel whose alpha is not 255: a single 254 makes the picture count as not
    // opaque.
    for (size_t i = 0; i < count && image.opaque; ++i)
        image.opaque = rgba[i * 4 + 3] == 255;
    return image;
}

// The work texture_of would do on the pixels, done where the decoding is.
DecodedImage ready_for_texture(DecodedImage decoded) {
    uint8_t* p = decoded.pixels.get();
    if (!p) return decoded;
    const size_t count = static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height);
    bool opaque = true;
    for (size_t i = 0; i < count; ++i, p += 4) {
        // Red and blue change places in the buffer itself: 255, 200, 40, 255 becomes 40, 200, 255,
        // 255. Unlike the scan in texture_of, this loop cannot stop early, because every pixel has
        // to be swapped.
        std::swap(p[0], p[2]);
        opaque = opaque && p[3] == 255;
    }
    // Must go with the swap: texture_of picks the texture format from this flag, and a wrong one
    // would exchange red and blue on screen.
    decoded.bgra = true;
    decoded.opaque = opaque ? 1 : 0;
    return decoded;
}

}  // namespace

Image load_image_texture(SDL_Renderer* renderer, const std::filesystem::path& path) {
    return texture_of(renderer, decode_image_file(path));
}

// The caller owns the surface and has to destroy it.
SDL_Surface* make_default_icon() {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return nullptr;
    for (int y = 0; y < 64; ++y) {
        // Rows are stepped by pitch, since SDL may pad a row beyond 64 * 4 bytes.
        auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < 64; ++x) {
            // Measured from the pixel's centre, so the face is symmetric: x = 0 gives -31.5 and x
            // = 63 gives 31.5.
            float fx = x - 32 + 0.5f;
            float fy = y - 32 + 0.5f;
            float r = std::sqrt(fx * fx + fy * fy);
            // The absolute value folds both eyes into one test: discs 9 to either side of the
            // middle and 7 above it, with a radius of about 3.7 (the root of 14).
            float ex = std::fabs(fx) - 9;
            float smile = std::sqrt(fx * fx + (fy - 2) * (fy - 2));
            bool eye = ex * ex + (fy + 7) * (fy + 7) < 14;
            // A ring from 13 to 17 around a point 2 below the middle, of which only the part lower
            // than 4 is kept, leaving an arc.
            bool mouth = fy > 4 && smile > 13 && smile < 17;
            uint8_t rgba[4];
            // The order decides the colour: transparent outside 31, then the features, then the
            // rim from 28 to 31, then the fill.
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
        // The surface borrows the decoded pixels without copying them, so `decoded` has to outlive
        // it; destroying the surface leaves the pixels to `decoded`.
        SDL_Surface* surface =
            SDL_CreateSurfaceFrom(decoded.width, decoded.height, SDL_PIXELFORMAT_ABGR8888,
                                  decoded.pixels.get(), decoded.width * 4);
        if (surface) {
            SDL_SetWindowIcon(window, surface);
            SDL_DestroySurface(surface);
            return {decoded.width, decoded.height};
        }
    }
    // Reached when the logo gave no pixels, and also when no surface could be made around them.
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
    // Tests the texture, not the pixels: a JPEG that decodes but is too large for the renderer
    // still gives way to the PNG. If both fail, the PNG's result is returned, with whatever size
    // it has.
    if (!background.texture)
        background = load_image_texture(renderer, background_png_file(work_dir));
    return background;
}

// The files of load_images, decoded; the PNG only when the JPEG gave no pixels.
struct DecodedImages {
    DecodedImage logo;
    DecodedImage jpeg;
    DecodedImage png;
    bool png_tried = false;
};

// The folder is kept beside the future so that load_images can tell whether the result is the one
// it needs. Destroying an unread future from std::async waits for its thread.
struct EarlyDecode {
    std::filesystem::path work_dir;
    std::future<DecodedImages> images;
};

// One at a time: begun before the window, taken once the window's renderer exists.
std::unique_ptr<EarlyDecode>& early_decode() {
    // No lock guards the slot; the worker never touches it and hands its result over through the
    // future alone.
    static std::unique_ptr<EarlyDecode> early;
    return early;
}

DecodedImages decode_images(const std::filesystem::path& work_dir) {
    DecodedImages images;
    images.logo = ready_for_texture(decode_image_file(logo_file(work_dir)));
    images.jpeg = ready_for_texture(decode_image_file(background_jpeg_file(work_dir)));
    // Without a renderer only the pixels can be judged here. A JPEG that decodes but later gets no
    // texture leaves png_tried false, and load_images then decodes the PNG itself.
    if (!images.jpeg.pixels) {
        images.png = ready_for_texture(decode_image_file(background_png_file(work_dir)));
        images.png_tried = true;
    }
    return images;
}

void replace(Image& slot, Image fresh) {
    // The old texture is gone after this, so no other copy of its pointer may still be in use. A
    // fresh image without a texture leaves the slot without one.
    if (slot.texture) SDL_DestroyTexture(slot.texture);
    slot = fresh;
}

}  // namespace

void decode_images_early(const std::filesystem::path& work_dir) {
    auto early = std::make_unique<EarlyDecode>();
    early->work_dir = work_dir;
    try {
        // The path is captured by value because the caller's may be gone before the thread reads
        // it.
        early->images = std::async(std::launch::async, [work_dir] {
            DecodedImages images = decode_images(work_dir);
            SDL_CleanupTLS();  // what SDL keeps for a thread it did not make (its error text)
            return images;
        });
    } catch (const std::system_error&) {
        return;  // no thread: load_images decodes them itself
    }
    // Stored only once the thread has started, so a filled slot always has a future to wait for.
    early_decode() = std::move(early);
}

void load_images(SDL_Renderer* renderer, const std::filesystem::path& work_dir, Image& logo,
                 Image& background) {
    // Moving the pointer out leaves the slot null, so a second call decodes the files itself.
    std::unique_ptr<EarlyDecode> early = std::move(early_decode());
    if (early && early->work_dir == work_dir) {
        // Blocks until the worker is done. The images live only in this block, so their pixels are
        // freed before release_free_memory runs below.
        DecodedImages images = early->images.get();
        logo = texture_of(renderer, images.logo);
        background = texture_of(renderer, images.jpeg);
        if (!background.texture) {
            // This PNG skips ready_for_texture and stays R, G, B, A with `opaque` at -1;
            // texture_of handles both forms.
            if (!images.png_tried) images.png = decode_image_file(background_png_file(work_dir));
            background = texture_of(renderer, images.png);
        }
    } else {
        early.reset();  // another folder's: waited for and dropped
        logo = load_image_texture(renderer, logo_file(work_dir));
        background = load_background(renderer, work_dir);
    }
    platform::release_free_memory();  // the decoded pixels, now in their textures
}

void reload_images(SDL_Renderer* renderer, const std::filesystem::path& work_dir, Image& logo,
                   Image& background) {
    // The new picture is loaded before replace destroys the old texture, as the argument is
    // evaluated first.
    replace(logo, load_image_texture(renderer, logo_file(work_dir)));
    replace(background, load_background(renderer, work_dir));
    platform::release_free_memory();
}
