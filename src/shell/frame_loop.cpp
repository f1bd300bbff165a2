#include "shell/frame_loop.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "draw/font.h"
#include "draw/palette.h"
#include "game/launch.h"
#include "install/pipeline.h"
#include "menu/chooser_answers.h"
#include "menu/dialogs.h"
#include "menu/installation_wait.h"
#include "menu/menu_list.h"
#include "menu/save_work.h"
#include "menu/status_block.h"
#include "platform/process.h"
#include "platform/stop_request.h"
#include "shell/backdrop.h"
#include "shell/frame_key.h"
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

WindowPlace first_window_place(bool bounds_ok, int usable_x, int usable_y, int usable_width,
                               int usable_height, WindowFrame frame) {
    WindowPlace place;
    const int room_w = usable_width - frame.left - frame.right;
    const int room_h = usable_height - frame.top - frame.bottom;
    if (!bounds_ok || usable_width <= 0 || usable_height <= 0 || room_w <= 0 || room_h <= 0)
        return place;
    // The smallest window in the 16:9 shape that fits: 960 x 540, or less on a small screen
    // (a portrait handheld is 800 or 720 wide).
    const double scale = std::min({1.0, room_w / 960.0, room_h / 540.0});
    place.min_width = std::max(static_cast<int>(960 * scale), 1);
    place.min_height = std::max(static_cast<int>(540 * scale), 1);
    const WindowSize size = initial_window_size(true, usable_width, usable_height);
    place.width = std::clamp(size.width, place.min_width, room_w);
    place.height = std::clamp(size.height, place.min_height, room_h);
    place.centred = false;
    place.x = usable_x + frame.left + (room_w - place.width) / 2;
    place.y = usable_y + frame.top + (room_h - place.height) / 2;
    return place;
}

namespace {

// Moves and sizes the window into the display's usable area once its frame is known (the
// first place assumed one); a window that already fits stays where it is.
void keep_window_on_display(SDL_Window* window, const SDL_Rect& usable, bool bounds_ok) {
    WindowFrame frame;
    if (!bounds_ok ||
        !SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right)) {
        return;
    }
    if (frame.top <= kAssumedWindowFrame.top && frame.left <= kAssumedWindowFrame.left &&
        frame.bottom <= kAssumedWindowFrame.bottom && frame.right <= kAssumedWindowFrame.right) {
        return;
    }
    const WindowPlace place =
        first_window_place(true, usable.x, usable.y, usable.w, usable.h, frame);
    if (place.centred) return;
    SDL_SetWindowMinimumSize(window, place.min_width, place.min_height);
    SDL_SetWindowSize(window, place.width, place.height);
    SDL_SetWindowPosition(window, place.x, place.y);
}

}  // namespace

bool software_gl_name(std::string_view gl_renderer) {
    for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (gl_renderer.find(soft) != std::string_view::npos) return true;
    }
    return false;
}

namespace {

// An OpenGL renderer whose driver draws on the processor (Mesa's software rasterisers, found
// on virtual and remote displays and under Xvfb).
bool rasterises_on_the_processor(SDL_Renderer* renderer) {
    const char* name = SDL_GetRendererName(renderer);
    if (!name || std::string_view(name).rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char*(SDLCALL*)(unsigned int);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* gl_name = get_string(kGlRenderer);
    return gl_name && software_gl_name(reinterpret_cast<const char*>(gl_name));
}

// The window at its first place (SDL's centre where there is none) and size.
SDL_Window* make_window(const WindowPlace& place, SDL_WindowFlags flags) {
    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, "Vorrin");
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_X_NUMBER,
                          place.centred ? SDL_WINDOWPOS_CENTERED : place.x);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_Y_NUMBER,
                          place.centred ? SDL_WINDOWPOS_CENTERED : place.y);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, place.width);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, place.height);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_FLAGS_NUMBER, static_cast<Sint64>(flags));
    SDL_Window* window = SDL_CreateWindowWithProperties(props);
    SDL_DestroyProperties(props);
    return window;
}

}  // namespace

bool create_window(bool hidden, SDL_Window** window, SDL_Renderer** renderer) {
    SDL_Rect usable{};
    bool ok = SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable);
    const WindowPlace place = first_window_place(ok, usable.x, usable.y, usable.w, usable.h);
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    *window = make_window(place, flags);
    if (!*window) return false;
    *renderer = SDL_CreateRenderer(*window, nullptr);
    if (!*renderer) return false;
    if (rasterises_on_the_processor(*renderer)) {
        // A software OpenGL spends several times the processor time of SDL's own software
        // renderer on these frames (a bare clear and present: about 5 ms against 0.3 ms), on
        // every thread it has; where the window has no graphics card, that one draws.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_DestroyRenderer(*renderer);
        *renderer = SDL_CreateRenderer(*window, SDL_SOFTWARE_RENDERER);
        if (!*renderer) *renderer = SDL_CreateRenderer(*window, nullptr);
        if (!*renderer) return false;
    }
    SDL_SetRenderVSync(*renderer, 1);
    SDL_SetWindowMinimumSize(*window, place.min_width, place.min_height);
    keep_window_on_display(*window, usable, ok);
    return true;
}

SDL_Texture* create_canvas(SDL_Renderer* renderer, int width, int height) {
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, width,
                             height);
}

// [SECTION] Drawing

namespace {

void draw_title_text(LauncherState& state, float size, float x, float y, const char* text,
                     SDL_FColor colour) {
    const GlyphAtlas* atlas = atlas_for_size(state.font, state.renderer, size);
    draw_shadowed_text(atlas, state.renderer, size, x, y, text, colour);
}

void draw_title(LauncherState& state) {
    const FrameLayout& l = state.layout;
    const Image& logo = state.logo;
    if (logo.texture && logo.height > 0) {
        SDL_FRect dest{l.logo_x, l.logo_y, l.logo_width, l.logo_height};
        SDL_SetTextureColorModFloat(logo.texture, 1, 1, 1);
        SDL_SetTextureAlphaModFloat(logo.texture, 1);
        SDL_RenderTexture(state.renderer, logo.texture, nullptr, &dest);
        return;
    }
    draw_title_text(state, l.title_size, l.title_x, l.title_y, kTitleText, kWhite);
    draw_title_text(state, l.tagline_size, l.title_x, l.tagline_y, kTaglineText, kAccent);
}

// What stands still, in painting order.
void draw_still_parts(LauncherState& state, float W, float H, const FrameKey& key) {
    draw_backdrop(state, W, H);
    draw_title(state);
    draw_menu_list(state, DrawParts::Still);
    // The KEYBOARD card and the shader badge; neither overlaps the status block.
    draw_page_extras(state, key.build_present, DrawParts::Still);
    draw_status_block(state, key.status, DrawParts::Still);
}

// The still parts from the scene layer, drawn into it again first when they changed. False
// when there is no layer to use.
bool draw_scene(LauncherState& state, float W, float H, const FrameKey& key) {
    const int w = static_cast<int>(W);
    const int h = static_cast<int>(H);
    if (!state.renderer || w <= 0 || h <= 0 || static_cast<float>(w) != W ||
        static_cast<float>(h) != H) {
        return false;
    }
    const bool current = state.scene_valid && state.scene_layer && state.scene_layer->w == w &&
                         state.scene_layer->h == h && state.scene_key == key.still &&
                         backdrop_current(state, w, h);
    if (!current) {
        SDL_Texture* layer = make_layer(state, state.scene_layer, w, h, SDL_BLENDMODE_NONE);
        if (!layer) return false;
        {
            DrawingInto into(state.renderer, layer);
            draw_still_parts(state, W, H, key);
        }
        state.scene_key = key.still;
        // A page still fading in moves every frame: such a layer is never used again.
        state.scene_valid = state.page_fade >= 1;
    }
    SDL_FRect dest{0, 0, W, H};
    SDL_RenderTexture(state.renderer, state.scene_layer, nullptr, &dest);
    return true;
}

// The size a frame is drawn at: the canvas's, else the window's output in pixels.
void frame_size(const LauncherState& state, SDL_Texture* canvas, float& W, float& H) {
    W = 0;
    H = 0;
    if (canvas) {
        SDL_GetTextureSize(canvas, &W, &H);
        return;
    }
    int w = 0;
    int h = 0;
    if (state.renderer) SDL_GetCurrentRenderOutputSize(state.renderer, &w, &h);
    W = static_cast<float>(w);
    H = static_cast<float>(h);
}

}  // namespace

void draw_frame(LauncherState& state, SDL_Texture* canvas, const FrameKey* made) {
    SDL_Renderer* r = state.renderer;
    if (canvas) SDL_SetRenderTarget(r, canvas);
    float W = 0;
    float H = 0;
    frame_size(state, canvas, W, H);
    // The key lays the list out; the status block and the badge come from it, read once.
    const FrameKey key =
        made ? *made : frame_key(state, static_cast<int>(W), static_cast<int>(H), SDL_GetTicks());
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    if (!draw_scene(state, W, H, key)) draw_still_parts(state, W, H, key);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    // What moves by itself lies clear of everything drawn after it in the still parts, so
    // drawing it last gives the same pixels.
    draw_menu_list(state, DrawParts::Moving);
    draw_page_extras(state, key.build_present, DrawParts::Moving);
    draw_status_block(state, key.status, DrawParts::Moving);
}

// [SECTION] Loop

float frame_step_seconds(uint64_t& previous_ns, uint64_t now_ns) {
    float dt = static_cast<float>(now_ns - previous_ns) / 1e9f;
    previous_ns = now_ns;
    return std::min(dt, 0.1f);
}

bool take_screenshot(SDL_Renderer* renderer, const std::string& file) {
    SDL_Surface* surface = SDL_RenderReadPixels(renderer, nullptr);
    bool saved = surface && SDL_SaveBMP(surface, file.c_str());
    if (surface) SDL_DestroySurface(surface);
    platform::print_line(std::string(saved ? "saved " : "could not save ") + file);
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

// What the loop carries from one pass to the next.
struct LoopClock {
    uint64_t loop_start = 0;
    uint64_t previous = 0;
    uint64_t next_frame = 0;
    FrameKey shown;           // of the frame on screen
    bool redraw = true;       // the window needs a frame whatever the key says
    uint64_t idle_until = 0;  // nothing changes the frame before then but input
};

// How the window is seen this pass.
struct WindowView {
    bool screenshot = false;
    bool hidden = false;
    bool unseen = false;  // minimised or covered
    // Nothing shows: no frame to draw (an unattended install would spend a core on it).
    bool draws_nothing(const LauncherState& state) const {
        return state.game_process.running() || ((hidden || unseen) && !screenshot);
    }
};

WindowView view_window(const LauncherState& state, bool screenshot) {
    const SDL_WindowFlags flags = state.window ? SDL_GetWindowFlags(state.window) : 0;
    WindowView view;
    view.screenshot = screenshot;
    view.hidden = (flags & SDL_WINDOW_HIDDEN) != 0;
    view.unseen = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_OCCLUDED)) != 0;
    return view;
}

// Events come before the first frame is drawn: they meet the list where that frame shows it.
void lay_out_first_frame(LauncherState& state, SDL_Texture* canvas) {
    float W = 0;
    float H = 0;
    frame_size(state, canvas, W, H);
    if (W > 0 && H > 0) lay_out_list(state, W, H);
}

// While the game runs nothing is drawn, and a hidden window (an unattended install) has no
// vsync, so nothing paces the loop but this wait; a screenshot still draws at full speed. A
// minimised or covered window draws nothing either. A shown window waits for its next frame:
// where vsync is not in effect (the software renderer, a remote or virtual display) nothing else
// would keep it from drawing as fast as it can; while only time moves it, until the frame next
// changes.
int event_wait_ms(const LauncherState& state, const WindowView& view, const LoopClock& clock) {
    if (state.game_process.running()) return 250;
    if ((view.hidden || view.unseen) && !view.screenshot) {
        if (installer_lines_waiting(state)) return 0;  // output left over from the last pass
        return view.hidden || installer_busy(state) ? 16 : 250;
    }
    if (view.screenshot) return 0;
    const uint64_t now = SDL_GetTicksNS();
    const uint64_t until = std::max(clock.next_frame, clock.idle_until);
    return until > now ? static_cast<int>((until - now) / 1000000) : 0;
}

void handle_events(LauncherState& state, LoopClock& clock, int wait_ms) {
    SDL_Event event;
    bool have = wait_ms > 0 ? SDL_WaitEventTimeout(&event, wait_ms) : SDL_PollEvent(&event);
    if (have) clock.idle_until = 0;  // input is drawn at the next frame
    while (have) {
        if (event.type == SDL_EVENT_RENDER_TARGETS_RESET ||
            event.type == SDL_EVENT_RENDER_DEVICE_RESET) {
            forget_backdrop(state);
            clock.redraw = true;
        }
        // Shown, exposed, resized, moved to another display: the window needs a frame.
        if (event.type >= SDL_EVENT_WINDOW_FIRST && event.type <= SDL_EVENT_WINDOW_LAST)
            clock.redraw = true;
        SDL_ConvertEventToRenderCoordinates(state.renderer, &event);
        handle_event(state, event);
        have = SDL_PollEvent(&event);
    }
}

// Everything that moves without a frame: a stop request, the timers (the stick repeat sees the
// advanced anim_seconds, then the list animations), the game, the installer, the dialogs.
void step_state(LauncherState& state, LoopClock& clock) {
    if (platform::stop_requested()) stop_for_request(state);

    const float dt = frame_step_seconds(clock.previous, SDL_GetTicksNS());
    state.anim_seconds += dt;
    step_sticks(state, dt);
    step_list_animations(state, dt);

    if (state.game_process.running()) on_game_exit(state);

    step_installer_child(state);

    take_dialog_answer(state);

    step_installation_wait(state, SDL_GetTicks());

    step_save_work(state);
}

// A frame that would look like the one on screen is not drawn; the timers went on all the
// same. False when nothing was drawn.
bool draw_changed_frame(LauncherState& state, SDL_Texture* canvas, LoopClock& clock,
                        uint64_t frame_start) {
    float W = 0;
    float H = 0;
    frame_size(state, canvas, W, H);
    const int w = static_cast<int>(W);
    const int h = static_cast<int>(H);
    const FrameKey key = frame_key(state, w, h, SDL_GetTicks());
    // Nothing but time changes the frame: sleep until it does (a quarter second at most, as
    // other things come from outside: installer output, a finished game).
    const float interval = static_cast<float>(frame_interval_ns(state.window)) / 1e9f;
    const bool still = !key.moving && !installer_busy(state) && std::fabs(state.stick_x) < 0.5f &&
                       std::fabs(state.stick_y) < 0.5f;
    clock.idle_until = 0;
    if (still) {
        const float wait = seconds_to_next_change(state, w, h, interval, 0.25f);
        clock.idle_until = frame_start + static_cast<uint64_t>(1e9f * wait);
    }
    if (!clock.redraw && same_frame(key, clock.shown)) return false;
    clock.redraw = false;
    draw_frame(state, canvas, &key);
    clock.shown = key;
    return true;
}

enum class FrameEnd { Shown, Skipped, ShotTaken };

// The frame of this pass, when it is time for one; the screenshot once its delay has passed.
FrameEnd show_frame(LauncherState& state, const LoopOptions& options, const WindowView& view,
                    LoopClock& clock) {
    if (view.draws_nothing(state)) {
        clock.redraw = true;
        return FrameEnd::Skipped;
    }
    const uint64_t frame_start = SDL_GetTicksNS();
    if (frame_start < clock.next_frame && !view.screenshot) return FrameEnd::Skipped;  // early
    clock.next_frame = std::max(clock.next_frame + frame_interval_ns(state.window), frame_start);
    if (view.screenshot) {
        draw_frame(state, options.canvas);
        if (SDL_GetTicksNS() - clock.loop_start > kShotDelayNs) {
            const bool saved = take_screenshot(state.renderer, *options.shot_file);
            if (options.shot_saved) *options.shot_saved = saved;
            return FrameEnd::ShotTaken;
        }
    } else if (!draw_changed_frame(state, options.canvas, clock, frame_start)) {
        return FrameEnd::Skipped;
    }
    SDL_RenderPresent(state.renderer);
    state.frames_shown.fetch_add(1, std::memory_order_relaxed);
    return FrameEnd::Shown;
}

}  // namespace

void run_frame_loop(LauncherState& state, const LoopOptions& options) {
    if (options.headless) return;
    const bool screenshot = options.shot_file.has_value();
    LoopClock clock;
    clock.loop_start = SDL_GetTicksNS();
    clock.previous = clock.loop_start;
    clock.next_frame = clock.loop_start;
    lay_out_first_frame(state, options.canvas);
    // Backups, restores and imports started from the window run beside the loop.
    use_save_worker(state);
    while (!state.quit_requested) {
        const WindowView view = view_window(state, screenshot);
        handle_events(state, clock, event_wait_ms(state, view, clock));
        step_state(state, clock);
        if (show_frame(state, options, view, clock) == FrameEnd::ShotTaken) break;
    }
}
