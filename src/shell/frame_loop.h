// The window, the off-screen canvas of the screenshot mode, and the per-frame loop.
#pragma once

#include <optional>
#include <string>

struct LauncherState;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

struct WindowSize {
    int width = 1600;
    int height = 900;
};

// From the primary display's usable bounds (bounds_ok false: the query failed).
WindowSize initial_window_size(bool bounds_ok, int usable_width, int usable_height);

// Creates the window and its renderer; false with SDL's error set when either fails.
bool create_window(bool hidden, SDL_Window** window, SDL_Renderer** renderer);

// The 1600 x 900 canvas that the screenshot mode draws into; null when it cannot be made.
SDL_Texture* create_canvas(SDL_Renderer* renderer);

struct LoopOptions {
    SDL_Texture* canvas = nullptr;           // draw here instead of the window
    std::optional<std::string> shot_file;    // set: screenshot mode, save after 1.2 s and end
    bool headless = false;                   // no frame at all
};

void run_frame_loop(LauncherState& state, const LoopOptions& options);
