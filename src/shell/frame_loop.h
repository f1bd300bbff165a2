// The window, the off-screen canvas of the screenshot mode, and the per-frame loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LauncherState;
struct FrameKey;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

struct WindowSize {
    int width = 1600;
    int height = 900;
};

// From the primary display's usable bounds (bounds_ok false: the query failed).
WindowSize initial_window_size(bool bounds_ok, int usable_width, int usable_height);

// What the window's frame (title bar, borders) takes around its inside, in window units.
struct WindowFrame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};
// The frame assumed before the window exists (a title bar and thin borders, with room to spare).
inline constexpr WindowFrame kAssumedWindowFrame{40, 8, 8, 8};

// The window's first size and place and its minimum size, all inside the usable area of the
// display with the frame around them: 960 x 540 at least where that fits (smaller, in the
// same shape, where it does not), the first size at least that. Without bounds
// (bounds_ok false or an empty area) 1600 x 900, centred, at least 960 x 540.
struct WindowPlace {
    int x = 0;
    int y = 0;
    bool centred = true;  // x and y unknown: SDL centres the window
    int width = 1600;
    int height = 900;
    int min_width = 960;
    int min_height = 540;
};
WindowPlace first_window_place(bool bounds_ok, int usable_x, int usable_y, int usable_width,
                               int usable_height, WindowFrame frame = kAssumedWindowFrame);

// Creates the window and its renderer, the renderer chosen first (SDL's default order; SDL's
// software renderer where no graphics card would draw) and the window made as it needs; false
// with SDL's error set when either fails.
bool create_window(bool hidden, SDL_Window** window, SDL_Renderer** renderer);

// What the renderer is chosen from, found before any window exists.
struct DisplayFacts {
    std::string video_driver;                              // SDL's current video driver
    std::string x_display;                                 // DISPLAY, for the x11 driver
    std::optional<std::vector<std::string>> x_extensions;  // none: no X server reached
};

// True where only SDL's software renderer should draw: no graphics card would (the dummy and
// offscreen drivers; an X server without direct rendering, or over the network). An X server
// that could not be asked keeps SDL's default.
bool software_renderer_only(const DisplayFacts& facts);

// True for a DISPLAY on this machine's own socket (":0", "unix:1", a socket path).
bool x_display_is_local(std::string_view display);

// The window flag a render driver of that name needs on its window (0: none).
uint64_t graphics_flag_for(std::string_view render_driver);

inline constexpr int kCanvasWidth = 1600;
inline constexpr int kCanvasHeight = 900;
// The screenshot is taken once more than 1.2 s of the loop have passed.
inline constexpr uint64_t kShotDelayNs = 1200000000ull;

// The canvas that the screenshot mode draws into (1600 x 900 unless asked otherwise); null
// when it cannot be made.
SDL_Texture* create_canvas(SDL_Renderer* renderer, int width = kCanvasWidth,
                           int height = kCanvasHeight);

struct LoopOptions {
    SDL_Texture* canvas = nullptr;         // draw here instead of the window
    std::optional<std::string> shot_file;  // set: screenshot mode, save after 1.2 s and end
    bool headless = false;                 // no frame at all
    bool* shot_saved = nullptr;            // set to whether the screenshot was saved
};

void run_frame_loop(LauncherState& state, const LoopOptions& options);

// Seconds since *previous, at most 0.1 so that animations do not jump after a stall; moves
// *previous to now.
float frame_step_seconds(uint64_t& previous_ns, uint64_t now_ns);

// One whole frame from the state, into the canvas when there is one, else the window.
// `key`: the frame's key when the caller has made it for this moment (it is made otherwise).
void draw_frame(LauncherState& state, SDL_Texture* canvas, const FrameKey* key = nullptr);

// Reads the current render target back and writes it as a BMP file; prints "saved <file>" or
// "could not save <file>". True when saved.
bool take_screenshot(SDL_Renderer* renderer, const std::string& file);
