// A hidden window on SDL's software renderer drawing into a target texture whose pixels tests
// read back, and the files written by make_test_files.py beside the test programs.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/fs.h"
#include "platform/text.h"
#include "support/temp_tree.h"

// The channels are ints rather than bytes so that -1 fits, which pixel() returns for a place it
// can't read, and so that << prints numbers instead of characters.
struct Rgba {
    int r, g, b, a;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Each channel is compared by itself, alpha included, and the limit is inclusive: with tolerance
// 2, 126 matches 128 and 125 does not.
inline bool near(const Rgba& got, const Rgba& want, int tolerance) {
    auto close = [&](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    return close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b) &&
           close(got.a, want.a);
}

inline std::filesystem::path test_file(const char* name) {
    // Starts from the program's own folder, not the working directory, so the tests find their
    // files wherever they are launched from.
    return platform::own_executable_path().parent_path() / "testdata" / name;
}

using test_support::TempFolder;

// Copies a test file (testdata/<test_name>) into the folder as `as`.
inline void copy_in(const TempFolder& folder, const char* test_name, const char* as) {
    // This overload of copy_file throws when the copy fails, so a missing test file can't pass for
    // a picture that failed to load.
    std::filesystem::copy_file(test_file(test_name), folder.path() / as,
                               std::filesystem::copy_options::overwrite_existing);
}

class SoftwareCanvas {
  public:
    // Each step runs only if the one before it worked. After a failure the remaining members stay
    // null, which is why ok() needs to look only at target_, the last one made.
    SoftwareCanvas(int width, int height) {
        // Has to come before SDL_Init, which picks the video driver. The dummy driver needs no
        // display.
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
        if (!SDL_Init(SDL_INIT_VIDEO)) return;
        // The window stays 64 by 64 whatever size is asked for; width and height apply to the
        // target texture, which is what gets drawn on and read.
        window_ = SDL_CreateWindow("test", 64, 64, SDL_WINDOW_HIDDEN);
        if (window_) renderer_ = SDL_CreateRenderer(window_, SDL_SOFTWARE_RENDERER);
        if (renderer_) {
            target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888,
                                        SDL_TEXTUREACCESS_TARGET, width, height);
        }
        if (target_) {
            SDL_SetRenderTarget(renderer_, target_);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        }
    }
    // The renderer goes before its window, and SDL_Quit comes last. SDL_DestroyRenderer also frees
    // the renderer's textures, so target_ needs no call of its own, and no texture made with this
    // renderer may be used once the canvas is gone.
    ~SoftwareCanvas() {
        if (surface_) SDL_DestroySurface(surface_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    bool ok() const { return target_ != nullptr; }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // Points at the member itself, for draw calls that take the address of a renderer pointer, so
    // it is valid only while the canvas lives.
    SDL_Renderer* const* renderer_address() const { return &renderer_; }
    SDL_Texture* target() const { return target_; }

    void clear(uint8_t r, uint8_t g, uint8_t b) {
        SDL_SetRenderTarget(renderer_, target_);
        SDL_SetRenderDrawColor(renderer_, r, g, b, 255);
        SDL_RenderClear(renderer_);
    }

    // Reads the whole target once; pixel() then answers from the copy.
    void read() {
        if (surface_) SDL_DestroySurface(surface_);
        // SDL_RenderReadPixels reads the current target, so the texture is selected again in case
        // a test switched it.
        SDL_SetRenderTarget(renderer_, target_);
        SDL_Surface* raw = SDL_RenderReadPixels(renderer_, nullptr);
        // The pixels arrive in a format of SDL's choosing; converting gives the four bytes per
        // pixel that pixel() counts on. If either call fails, surface_ is null.
        surface_ = raw ? SDL_ConvertSurface(raw, SDL_PIXELFORMAT_ABGR8888) : nullptr;
        if (raw) SDL_DestroySurface(raw);
    }
    Rgba pixel(int x, int y) const {
        if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) {
            // -1 is no byte value, so at tolerance 0 an unreadable place matches no real colour,
            // and it stands out in the failure message.
            return {-1, -1, -1, -1};
        }
        const auto* p = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    struct PixelCheck {
        int x, y;
        Rgba want;
    };
    void expect_pixels(std::initializer_list<PixelCheck> checks, int tolerance) const {
        for (const PixelCheck& c : checks) {
            Rgba got = pixel(c.x, c.y);
            EXPECT_TRUE(near(got, c.want, tolerance))
                << "at (" << c.x << ", " << c.y << "): " << got << ", expected " << c.want;
        }
    }
    // Pixels of the box [x0, x1) x [y0, y1) within the tolerance of the colour.
    int count(int x0, int y0, int x1, int y1, Rgba want, int tolerance) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                n += near(pixel(x, y), want, tolerance) ? 1 : 0;
        }
        return n;
    }

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* target_ = nullptr;
    SDL_Surface* surface_ = nullptr;
};
