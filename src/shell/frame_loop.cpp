#include "shell/frame_loop.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/state.h"
#include "draw/font.h"
#include "draw/palette.h"
#include "draw/shapes.h"
#include "game/launch.h"
#include "install/installation_wait.h"
#include "install/pipeline.h"
#include "menu/chooser_answers.h"
#include "menu/dialogs.h"
#include "menu/frame_layout.h"
#include "menu/menu_list.h"
#include "menu/outcome.h"
#include "menu/pages.h"
#include "menu/save_work.h"
#include "menu/status_block.h"
#include "platform/display.h"
#include "platform/env.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/stop_request.h"
#include "shell/backdrop.h"
#include "shell/frame_key.h"
#include "shell/input.h"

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

bool x_display_is_local(std::string_view display) {
    // "host:display.screen"; no host, "unix" or a socket path is this machine's own socket.
    const size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = display.substr(0, colon);
    return host.empty() || host == "unix" || host.front() == '/';
}

bool software_renderer_only(const DisplayFacts& facts) {
    // No graphics card behind these at all.
    if (facts.video_driver == "dummy" || facts.video_driver == "offscreen") return true;
    if (facts.video_driver != "x11" || !facts.x_extensions) return false;
    // OpenGL on a graphics card needs direct rendering: the DRI extensions of Mesa's drivers
    // or NVIDIA's own, over the local socket. Without them (Xvfb, a server on a frame buffer,
    // a display over the network) Mesa would rasterise on the processor, at several times the
    // cost of SDL's own software renderer, after mapping some 60 MB of drivers.
    if (!x_display_is_local(facts.x_display)) return true;
    for (const std::string& name : *facts.x_extensions) {
        if (name == "DRI3" || name == "DRI2" || name == "NV-GLX") return false;
    }
    return true;
}

uint64_t graphics_flag_for(std::string_view render_driver) {
    if (render_driver.rfind("opengl", 0) == 0) return SDL_WINDOW_OPENGL;
    if (render_driver == "vulkan") return SDL_WINDOW_VULKAN;
    if (render_driver == "metal") return SDL_WINDOW_METAL;
    return 0;
}

namespace {

DisplayFacts display_facts() {
    DisplayFacts facts;
    const char* driver = SDL_GetCurrentVideoDriver();
    facts.video_driver = driver ? driver : "";
    if (facts.video_driver == "x11") {
        facts.x_display = platform::get_env("DISPLAY").value_or("");
        facts.x_extensions = platform::x_server_extensions();
    }
    return facts;
}

// The renderer is chosen before the window is made, and the window made as that renderer
// needs it: a renderer that needs another kind of window makes the window again (under Wine
// the first one's end is waited for), and a dropped OpenGL renderer leaves its drivers mapped.
struct RendererPlan {
    const char* driver = nullptr;  // null: SDL's default order
    SDL_WindowFlags graphics = 0;
};

RendererPlan plan_renderer() {
    RendererPlan plan;
    if (software_renderer_only(display_facts())) {
        plan.driver = SDL_SOFTWARE_RENDERER;
        // Nothing may load OpenGL behind it: neither a default renderer nor the window's
        // frame buffer (which SDL would otherwise put on a hardware renderer).
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, SDL_SOFTWARE_RENDERER);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        return plan;
    }
    // The default order starts with its first driver; the window is made the way it needs.
    if (const char* first = SDL_GetNumRenderDrivers() > 0 ? SDL_GetRenderDriver(0) : nullptr)
        plan.graphics = graphics_flag_for(first);
    return plan;
}

SDL_Renderer* make_renderer(SDL_Window* window, const RendererPlan& plan) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, plan.driver);
    if (!renderer && plan.driver) renderer = SDL_CreateRenderer(window, nullptr);
    return renderer;
}

// The window at its first place (SDL's centre where there is none) and size, made as the
// planned renderer needs it.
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

SDL_Window* make_window(const WindowPlace& place, SDL_WindowFlags flags, const RendererPlan& plan) {
    SDL_Window* window = make_window(place, flags | plan.graphics);
    // No such library (an OpenGL without a driver): a plain window, which every renderer of
    // the order can still draw into.
    if (!window && plan.graphics) window = make_window(place, flags);
    return window;
}

}  // namespace

bool create_window(bool hidden, SDL_Window** window, SDL_Renderer** renderer) {
    SDL_Rect usable{};
    bool ok = SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable);
    const WindowPlace place = first_window_place(ok, usable.x, usable.y, usable.w, usable.h);
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    const RendererPlan plan = plan_renderer();
    *window = make_window(place, flags, plan);
    if (!*window) return false;
    *renderer = make_renderer(*window, plan);
    if (!*renderer) return false;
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

// What stands still over the backdrop, in painting order.
void draw_still_overlay(LauncherState& state, const FrameKey& key) {
    draw_menu_list(state, DrawParts::Still);
    // The KEYBOARD card and the shader badge; neither overlaps the status block.
    draw_page_extras(state, DrawParts::Still);
    draw_status_block(state, key.status, DrawParts::Still);
}

void draw_still_parts(LauncherState& state, float W, float H, const FrameKey& key) {
    draw_backdrop(state, W, H);  // with the title
    draw_still_overlay(state, key);
}

bool software_renderer(SDL_Renderer* renderer) {
    const char* name = renderer ? SDL_GetRendererName(renderer) : nullptr;
    return name && std::string_view(name) == SDL_SOFTWARE_RENDERER;
}

bool software_window(const LauncherState& state, SDL_Texture* canvas) {
    return !canvas && software_renderer(state.renderer);
}

// The scene layer drawn again only where this frame's still parts differ from the layer's (a
// focus move changes two rows): there the backdrop is put back and every draw that meets the
// place, each wholly inside it, is made again, which gives the pixels of a whole drawing (a
// clip rectangle would not: the renderer scales a glyph whose place has a fraction and
// scales a clipped one otherwise). False when
// the differences cannot be told or would cover most of the frame. Only SDL's software
// renderer gains from it; others draw the whole layer for little.
bool redraw_differences(LauncherState& state, const FrameKey& key, int w, int h) {
    SDL_Renderer* r = state.renderer;
    if (!software_renderer(r) || !state.backdrop_layer) return false;
    DrawNotes fresh;
    {
        NoteDraws dry(fresh, true);
        draw_still_overlay(state, key);
    }
    std::vector<SDL_Rect> places;
    if (!draw_differences(state.scene_notes, fresh, w, h, places)) return false;
    {
        DrawingInto into(r, state.scene_layer);
        for (const SDL_Rect& place : places) {
            const SDL_FRect from{static_cast<float>(place.x + state.backdrop_x),
                                 static_cast<float>(place.y + state.backdrop_y),
                                 static_cast<float>(place.w), static_cast<float>(place.h)};
            const SDL_FRect to{static_cast<float>(place.x), static_cast<float>(place.y),
                               static_cast<float>(place.w), static_cast<float>(place.h)};
            SDL_RenderTexture(r, state.backdrop_layer, &from, &to);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            DrawOnlyWithin only(place);
            draw_still_overlay(state, key);
        }
    }
    state.scene_notes = std::move(fresh);
    state.scene_damage = std::move(places);
    return true;
}

enum class SceneDrawn { No, Whole, MovingPlacesOnly };

// Copies the given places of the scene layer to the frame.
void copy_scene_places(LauncherState& state, const SDL_Rect* places, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const SDL_Rect& p = places[i];
        if (p.w <= 0 || p.h <= 0) continue;
        SDL_FRect place{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.w),
                        static_cast<float>(p.h)};
        SDL_RenderTexture(state.renderer, state.scene_layer, &place, &place);
    }
}

// The still parts from the scene layer, drawn into it again first when they changed. No when
// there is no layer to use. A window of the software renderer that still shows this layer
// (or the one before a change of a few places) gets back only the places of the last frame's
// moving parts and of the change.
SceneDrawn draw_scene(LauncherState& state, SDL_Texture* canvas, float W, float H,
                      const FrameKey& key) {
    const int w = static_cast<int>(W);
    const int h = static_cast<int>(H);
    if (!state.renderer || w <= 0 || h <= 0 || static_cast<float>(w) != W ||
        static_cast<float>(h) != H) {
        return SceneDrawn::No;
    }
    const bool same_layer = state.scene_valid && state.scene_layer && state.scene_layer->w == w &&
                            state.scene_layer->h == h;
    const bool same_backdrop =
        backdrop_current(state, w, h) && state.scene_backdrop == state.backdrop_generation;
    const bool current = same_layer && same_backdrop && state.scene_key == key.still;
    const int* m = state.window_moving;
    const SDL_Rect moved{m[0], m[1], m[2], m[3]};
    if (!current) {
        // A page still fading in changes every frame: a layer would cost a full-size copy more
        // and serve that frame alone, so the frame is drawn straight.
        if (state.page_fade < 1) {
            state.scene_valid = false;
            return SceneDrawn::No;
        }
        const uint64_t before = state.scene_generation;
        const bool partly = same_layer && same_backdrop && redraw_differences(state, key, w, h);
        if (!partly) {
            SDL_Texture* layer = make_layer(state, state.scene_layer, w, h, SDL_BLENDMODE_NONE);
            if (!layer) return SceneDrawn::No;
            DrawingInto into(state.renderer, layer);
            draw_backdrop(state, W, H);  // with the title
            NoteDraws notes(state.scene_notes, false);
            draw_still_overlay(state, key);
            state.scene_damage.clear();
        }
        state.scene_backdrop = state.backdrop_generation;
        state.scene_key = key.still;
        state.scene_valid = true;
        ++state.scene_generation;
        if (partly && before != 0 && state.window_scene == before &&
            software_window(state, canvas)) {
            copy_scene_places(state, &moved, 1);
            copy_scene_places(state, state.scene_damage.data(), state.scene_damage.size());
            return SceneDrawn::MovingPlacesOnly;
        }
    } else if (state.window_scene == state.scene_generation && state.window_scene != 0 &&
               software_window(state, canvas)) {
        copy_scene_places(state, &moved, 1);
        return SceneDrawn::MovingPlacesOnly;
    }
    SDL_FRect dest{0, 0, W, H};
    SDL_RenderTexture(state.renderer, state.scene_layer, nullptr, &dest);
    return SceneDrawn::Whole;
}

// Where the moving parts of this frame lie, in whole pixels with a margin for the rasteriser,
// within the frame; {0, 0, 0, 0} when nothing moved.
void note_moving_places(LauncherState& state, const ShapeBox& box, int w, int h) {
    int* m = state.window_moving;
    m[0] = m[1] = m[2] = m[3] = 0;
    if (!box.any) return;
    const int left = std::max(0, static_cast<int>(std::floor(box.left)) - 2);
    const int top = std::max(0, static_cast<int>(std::floor(box.top)) - 2);
    const int right = std::min(w, static_cast<int>(std::ceil(box.right)) + 2);
    const int bottom = std::min(h, static_cast<int>(std::ceil(box.bottom)) + 2);
    if (right <= left || bottom <= top) return;
    m[0] = left;
    m[1] = top;
    m[2] = right - left;
    m[3] = bottom - top;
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
    sync_rows(state);
    SDL_Renderer* r = state.renderer;
    if (canvas) SDL_SetRenderTarget(r, canvas);
    float W = 0;
    float H = 0;
    frame_size(state, canvas, W, H);
    // The key lays the list out; the status block and the badge come from it, read once.
    const FrameKey key =
        made ? *made : frame_key(state, static_cast<int>(W), static_cast<int>(H), SDL_GetTicks());
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    const SceneDrawn scene = draw_scene(state, canvas, W, H, key);
    if (scene == SceneDrawn::No) draw_still_parts(state, W, H, key);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    // What moves by itself lies clear of everything drawn after it in the still parts, so
    // drawing it last gives the same pixels. It is all shapes: their box is where the next
    // frame puts the layer back.
    ShapeBox moving;
    {
        ShapeBounds record(moving);
        draw_menu_list(state, DrawParts::Moving);
        draw_page_extras(state, DrawParts::Moving);
        draw_status_block(state, key.status, DrawParts::Moving);
    }
    if (scene != SceneDrawn::No && software_window(state, canvas)) {
        state.window_scene = state.scene_generation;
        note_moving_places(state, moving, static_cast<int>(W), static_cast<int>(H));
    } else {
        state.window_scene = 0;
    }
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
    bool shown_any = false;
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
    if (W > 0 && H > 0) lay_out_frame(state, W, H);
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
    // Rounded up: rounded down, the last part of a millisecond before each frame was spent
    // polling in a loop (the frame after it starts on time all the same: frames are due at
    // whole intervals from the first).
    return until > now ? static_cast<int>((until - now + 999999) / 1000000) : 0;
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
        // Shown, exposed, resized, moved to another display: the window needs a whole frame.
        if (event.type >= SDL_EVENT_WINDOW_FIRST && event.type <= SDL_EVENT_WINDOW_LAST) {
            clock.redraw = true;
            state.window_scene = 0;
        }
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
    sync_rows(state);  // the stick meets the rows the events left
    step_sticks(state, dt);
    step_list_animations(state, dt);

    if (state.game_process.running()) apply_outcome(state, on_game_exit(state));

    apply_outcome(state, step_installer_child(state));

    take_dialog_answer(state);

    apply_outcome(state, step_installation_wait(state, SDL_GetTicks()));

    step_save_work(state);

    // What the rows show may have changed above: they are built again before the frame.
    sync_rows(state);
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

// Unchanged: a frame was due and would have looked like the one on screen.
enum class FrameEnd { Shown, Skipped, Unchanged, ShotTaken };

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
        return FrameEnd::Unchanged;
    }
    SDL_RenderPresent(state.renderer);
    state.frames_shown.fetch_add(1, std::memory_order_relaxed);
    return FrameEnd::Shown;
}

// What the benchmarks under bench/ ask of a window run (LAUNCHER_BENCH): "frames" writes a line
// per frame shown ("frame") and per frame due that would have looked the same ("same"), which
// a benchmark counts over the time it measures, and names the renderer;
// "first-frame" also ends the run once the first frame is shown.
struct BenchReport {
    bool frames = false;
    bool end_after_first = false;
};

BenchReport bench_report(SDL_Renderer* renderer) {
    BenchReport report;
    const std::string word = platform::get_env("LAUNCHER_BENCH").value_or("");
    report.end_after_first = word == "first-frame";
    report.frames = report.end_after_first || word == "frames";
    if (report.frames) {
        const char* name = renderer ? SDL_GetRendererName(renderer) : nullptr;
        std::printf("renderer %s\n", name ? name : "none");
        std::fflush(stdout);
    }
    return report;
}

void report_unchanged(const BenchReport& report) {
    if (!report.frames || report.end_after_first) return;
    std::fputs("same\n", stdout);
    std::fflush(stdout);
}

void report_frame(const BenchReport& report, LauncherState& state) {
    if (!report.frames) return;
    std::fputs("frame\n", stdout);
    std::fflush(stdout);
    if (report.end_after_first) state.quit_requested = true;
}

}  // namespace

void run_frame_loop(LauncherState& state, const LoopOptions& options) {
    if (options.headless) return;
    const bool screenshot = options.shot_file.has_value();
    const BenchReport bench = bench_report(state.renderer);
    LoopClock clock;
    clock.loop_start = SDL_GetTicksNS();
    clock.previous = clock.loop_start;
    clock.next_frame = clock.loop_start;
    sync_rows(state);
    lay_out_first_frame(state, options.canvas);
    // Backups, restores and imports started from the window run beside the loop.
    use_save_worker(state);
    while (!state.quit_requested) {
        const WindowView view = view_window(state, screenshot);
        handle_events(state, clock, event_wait_ms(state, view, clock));
        step_state(state, clock);
        const FrameEnd end = show_frame(state, options, view, clock);
        if (end == FrameEnd::ShotTaken) break;
        if (end == FrameEnd::Unchanged) report_unchanged(bench);
        if (end != FrameEnd::Shown) continue;
        // The first frame built the glyph atlases and layers; what they were built from goes
        // back to the system rather than staying resident for the whole run.
        if (!clock.shown_any) platform::release_free_memory();
        clock.shown_any = true;
        report_frame(bench, state);
    }
    drop_early_shades();
}
