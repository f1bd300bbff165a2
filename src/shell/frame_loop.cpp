#include "shell/frame_loop.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>

#include "shell/state.h"

WindowSize initial_window_size(bool bounds_ok, int w, int h) {
    WindowSize size;
    if (!bounds_ok || w <= 0 || h <= 0) return size;
    size.width = w * 7 / 10;
    size.height = size.width * 9 / 16;
    if (size.height > h * 8 / 10) {
        size.height = h * 8 / 10;
        size.width = size.height * 16 / 9;
    }
    return size;
}

bool create_window(bool hidden, SDL_Window** window, SDL_Renderer** renderer) {
    SDL_Rect usable{};
    bool ok = SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable);
    WindowSize size = initial_window_size(ok, usable.w, usable.h);
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    *window = SDL_CreateWindow("Vorrin", size.width, size.height, flags);
    if (!*window) return false;
    *renderer = SDL_CreateRenderer(*window, nullptr);
    if (!*renderer) return false;
    SDL_SetRenderVSync(*renderer, 1);
    SDL_SetWindowMinimumSize(*window, 960, 540);
    return true;
}

SDL_Texture* create_canvas(SDL_Renderer* renderer) {
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 1600, 900);
}

namespace {

void handle_event(LauncherState& state, const SDL_Event& event) {
    if (event.type == SDL_EVENT_QUIT || event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED) {
        state.quit_requested = true;
    }
}

void draw_frame(LauncherState& state, SDL_Texture* canvas) {
    SDL_Renderer* r = state.renderer;
    int w = 0;
    int h = 0;
    if (canvas) {
        SDL_SetRenderTarget(r, canvas);
        float fw = 0;
        float fh = 0;
        SDL_GetTextureSize(canvas, &fw, &fh);
        w = static_cast<int>(fw);
        h = static_cast<int>(fh);
    } else {
        SDL_GetCurrentRenderOutputSize(r, &w, &h);
    }
    state.canvas_width = static_cast<float>(w);
    state.canvas_height = static_cast<float>(h);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, 10, 14, 24, 255);
    SDL_RenderClear(r);
}

// Saves the canvas as a BMP file; one line on standard output either way.
void take_screenshot(SDL_Renderer* renderer, const std::string& file) {
    SDL_Surface* surface = SDL_RenderReadPixels(renderer, nullptr);
    bool saved = surface && SDL_SaveBMP(surface, file.c_str());
    if (surface) SDL_DestroySurface(surface);
    std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
    std::fflush(stdout);
}

}  // namespace

void run_frame_loop(LauncherState& state, const LoopOptions& options) {
    const bool screenshot = options.shot_file.has_value();
    const uint64_t loop_start = SDL_GetTicksNS();
    uint64_t previous = loop_start;
    while (!state.quit_requested && !options.headless) {
        SDL_Event event;
        bool have = state.game_process.running() ? SDL_WaitEventTimeout(&event, 250)
                                                 : SDL_PollEvent(&event);
        while (have) {
            SDL_ConvertEventToRenderCoordinates(state.renderer, &event);
            handle_event(state, event);
            have = SDL_PollEvent(&event);
        }

        uint64_t now = SDL_GetTicksNS();
        float dt = std::min(static_cast<float>(now - previous) / 1e9f, 0.1f);
        previous = now;
        state.anim_seconds += dt;

        if (state.game_process.running()) continue;
        draw_frame(state, options.canvas);
        if (screenshot && SDL_GetTicksNS() - loop_start >= 1200000001ull) {
            take_screenshot(state.renderer, *options.shot_file);
            break;
        }
        SDL_RenderPresent(state.renderer);
    }
}
