#include "shell/frame_loop.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "draw/font.h"
#include "draw/shapes.h"
#include "game/launch.h"
#include "install/pipeline.h"
#include "menu/dialogs.h"
#include "menu/menu_list.h"
#include "menu/status_block.h"
#include "shell/input.h"
#include "shell/state.h"

// [SECTION] Window and canvas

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
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                             kCanvasWidth, kCanvasHeight);
}

// [SECTION] Drawing

namespace {

constexpr SDL_FColor kWhite{1, 1, 1, 1};
constexpr SDL_FColor kShadow{0, 0, 0, 0.55f};
constexpr SDL_FColor kAccent{0.98f, 0.7f, 0.3f, 1};

SDL_FColor black(float alpha) {
    return SDL_FColor{0, 0, 0, alpha};
}

void draw_background(LauncherState& state, float W, float H) {
    const Image& bg = state.background;
    if (bg.texture && bg.width > 0 && bg.height > 0) {
        float t = state.anim_seconds;
        float s = std::max(W / bg.width, H / bg.height) * (1.08f + 0.02f * std::sin(0.07f * t));
        float w = bg.width * s;
        float h = bg.height * s;
        SDL_FRect dest{(W - w) / 2 + 0.012f * W * std::sin(0.05f * t), (H - h) / 2, w, h};
        SDL_SetTextureColorModFloat(bg.texture, 0.86f, 0.86f, 0.9f);
        SDL_SetTextureAlphaModFloat(bg.texture, 1);
        SDL_RenderTexture(state.renderer, bg.texture, nullptr, &dest);
        return;
    }
    // Opaque: written without blending, which spares the software renderer a blended pass.
    SDL_SetRenderDrawBlendMode(state.renderer, SDL_BLENDMODE_NONE);
    draw_quad(&state.draw_renderer,
              gradient_quad_vertices(0, 0, W, H, {0.1f, 0.42f, 0.7f, 1}, {0.2f, 0.6f, 0.8f, 1},
                                     {0.1f, 0.3f, 0.2f, 1}, {0.05f, 0.18f, 0.32f, 1}));
    SDL_SetRenderDrawBlendMode(state.renderer, SDL_BLENDMODE_BLEND);
}

void draw_shade_quads(SDL_Renderer* const* r, float W, float H) {
    // Left shade and its fade: alpha falls from left to right.
    draw_quad(r, gradient_quad_vertices(0, 0, 0.3f * W, H, black(0.84f), black(0.58f), black(0.58f),
                                        black(0.84f)));
    draw_quad(r, gradient_quad_vertices(0.3f * W, 0, 0.68f * W, H, black(0.58f), black(0), black(0),
                                        black(0.58f)));
    // Bottom and top shades: alpha changes from top to bottom.
    draw_quad(r, gradient_quad_vertices(0, 0.62f * H, W, H, black(0), black(0), black(0.7f),
                                        black(0.7f)));
    draw_quad(r, gradient_quad_vertices(0, 0, W, 0.16f * H, black(0.3f), black(0.3f), black(0),
                                        black(0)));
}

// The four shade quads depend only on the output size. SDL's software renderer blends each
// coloured triangle through a temporary surface as large as the triangle's bounding box, which
// makes the four quads cost several full-window passes; so they are drawn once per size into a
// transparent layer (black stays black, the alphas compose as 1 - (1 - a1)(1 - a2)...), and
// the frame blends that layer in one textured pass, which gives the same pixels.
bool prepare_shade_layer(LauncherState& state, int w, int h) {
    SDL_Texture*& layer = state.shade_layer;
    if (layer && layer->w == w && layer->h == h) return true;
    if (layer) SDL_DestroyTexture(layer);
    layer =
        SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!layer) return false;
    SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(layer, SDL_SCALEMODE_NEAREST);
    SDL_Texture* frame_target = SDL_GetRenderTarget(state.renderer);
    SDL_SetRenderTarget(state.renderer, layer);
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 0);
    SDL_RenderClear(state.renderer);
    draw_shade_quads(&state.draw_renderer, static_cast<float>(w), static_cast<float>(h));
    SDL_SetRenderTarget(state.renderer, frame_target);
    return true;
}

void draw_shades(LauncherState& state, float W, float H) {
    int w = static_cast<int>(W);
    int h = static_cast<int>(H);
    if (w > 0 && h > 0 && prepare_shade_layer(state, w, h)) {
        SDL_FRect dest{0, 0, static_cast<float>(w), static_cast<float>(h)};
        SDL_RenderTexture(state.renderer, state.shade_layer, nullptr, &dest);
        return;
    }
    draw_shade_quads(&state.draw_renderer, W, H);
}

void draw_shadowed_text(LauncherState& state, float size, float x, float y, const char* text,
                        SDL_FColor colour) {
    const GlyphAtlas* atlas = atlas_for_size(state.font, state.renderer, size);
    if (!atlas) return;
    draw_text(atlas, state.renderer, x + 0.05f * size, y + 0.06f * size, text, kShadow);
    draw_text(atlas, state.renderer, x, y, text, colour);
}

void draw_title(LauncherState& state, float W, float H) {
    const Image& logo = state.logo;
    if (logo.texture && logo.height > 0) {
        float h = 0.3f * H;
        SDL_FRect dest{0.055f * W, 0.055f * H, logo.width * h / logo.height, h};
        SDL_SetTextureColorModFloat(logo.texture, 1, 1, 1);
        SDL_SetTextureAlphaModFloat(logo.texture, 1);
        SDL_RenderTexture(state.renderer, logo.texture, nullptr, &dest);
        return;
    }
    draw_shadowed_text(state, 0.075f * H, 0.07f * W, 0.17f * H, "VORRIN", kWhite);
    draw_shadowed_text(state, 0.04f * H, 0.07f * W, 0.24f * H, "Sunmere - PC", kAccent);
}

}  // namespace

void draw_frame(LauncherState& state, SDL_Texture* canvas) {
    SDL_Renderer* r = state.renderer;
    float W = 0;
    float H = 0;
    if (canvas) {
        SDL_SetRenderTarget(r, canvas);
        SDL_GetTextureSize(canvas, &W, &H);
    } else {
        int w = 0;
        int h = 0;
        SDL_GetCurrentRenderOutputSize(r, &w, &h);
        W = static_cast<float>(w);
        H = static_cast<float>(h);
    }
    state.canvas_width = W;
    state.canvas_height = H;
    update_list_layout(state);

    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, 10, 14, 24, 255);
    SDL_RenderClear(r);

    draw_background(state, W, H);
    draw_shades(state, W, H);
    draw_title(state, W, H);

    draw_menu_list(state);
    // The KEYBOARD card and the shader badge; neither overlaps the status block.
    draw_page_extras(state);
    draw_status_block(state);
}

// [SECTION] Loop

float frame_step_seconds(uint64_t& previous_ns, uint64_t now_ns) {
    float dt = static_cast<float>(now_ns - previous_ns) / 1e9f;
    previous_ns = now_ns;
    return std::min(dt, 0.1f);
}

void request_close(LauncherState& state) {
    if (state.install_phase == Installing && !state.close_requested) {
        state.close_requested = true;
        state.status_text = std::string(kCloseWarningHead) + " " + std::string(kCloseWarningTail);
        state.status_ok = false;
        return;
    }
    state.quit_requested = true;
}

bool take_screenshot(SDL_Renderer* renderer, const std::string& file) {
    SDL_Surface* surface = SDL_RenderReadPixels(renderer, nullptr);
    bool saved = surface && SDL_SaveBMP(surface, file.c_str());
    if (surface) SDL_DestroySurface(surface);
    std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
    std::fflush(stdout);
    return saved;
}

namespace {

// One frame of the display the window is on; 60 Hz where it does not say.
uint64_t frame_interval_ns(SDL_Window* window) {
    const SDL_DisplayMode* mode =
        window ? SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window)) : nullptr;
    const float hz = mode && mode->refresh_rate >= 1 ? mode->refresh_rate : 60.0f;
    return static_cast<uint64_t>(1e9 / hz);
}

}  // namespace

void run_frame_loop(LauncherState& state, const LoopOptions& options) {
    const bool screenshot = options.shot_file.has_value();
    const uint64_t loop_start = SDL_GetTicksNS();
    uint64_t previous = loop_start;
    uint64_t next_frame = loop_start;
    while (!state.quit_requested && !options.headless) {
        // Events. While the game runs nothing is drawn, and a hidden window (an unattended
        // install) has no vsync, so nothing paces the loop but this wait; a screenshot still
        // draws at full speed. A minimised or covered window draws nothing either. A shown
        // window waits for its next frame: where vsync is not in effect (the software
        // renderer, a remote or virtual display) nothing else would keep it from drawing as
        // fast as it can.
        SDL_Event event;
        const SDL_WindowFlags flags = state.window ? SDL_GetWindowFlags(state.window) : 0;
        const bool hidden = (flags & SDL_WINDOW_HIDDEN) != 0;
        const bool unseen = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_OCCLUDED)) != 0;
        int wait_ms = 0;
        if (state.game_process.running()) {
            wait_ms = 250;
        } else if ((hidden || unseen) && !screenshot) {
            wait_ms = hidden || state.installer_child.running() ? 16 : 250;
        } else if (!screenshot) {
            const uint64_t now = SDL_GetTicksNS();
            if (next_frame > now) wait_ms = static_cast<int>((next_frame - now) / 1000000);
        }
        bool have = wait_ms > 0 ? SDL_WaitEventTimeout(&event, wait_ms) : SDL_PollEvent(&event);
        while (have) {
            SDL_ConvertEventToRenderCoordinates(state.renderer, &event);
            handle_event(state, event);
            have = SDL_PollEvent(&event);
        }

        // Timers: the stick repeat sees the advanced anim_seconds, then the list animations.
        const float dt = frame_step_seconds(previous, SDL_GetTicksNS());
        state.anim_seconds += dt;
        step_sticks(state, dt);
        step_list_animations(state, dt);

        if (state.game_process.running()) on_game_exit(state);

        step_installer_child(state);

        take_dialog_answer(state);

        // Nothing shows: no frame to draw (an unattended install would spend a core on it).
        if (state.game_process.running() || ((hidden || unseen) && !screenshot)) continue;
        const uint64_t frame_start = SDL_GetTicksNS();
        if (frame_start < next_frame && !screenshot) continue;  // an event came early
        next_frame = std::max(next_frame + frame_interval_ns(state.window), frame_start);
        draw_frame(state, options.canvas);
        if (screenshot && SDL_GetTicksNS() - loop_start > kShotDelayNs) {
            take_screenshot(state.renderer, *options.shot_file);
            break;
        }
        SDL_RenderPresent(state.renderer);
    }
}
