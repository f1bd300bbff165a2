// The reference of the window benchmarks: a bare SDL program that makes a window and a renderer,
// clears and presents, at the display's refresh rate as the launcher paces itself where vertical
// sync does not (waiting whole milliseconds, rounded up, as it does), and writes "frame" for each
// frame shown as the launcher's LAUNCHER_BENCH=frames does. Nothing of the launcher is linked in.
// Usage: bare_window <width> <height> [renderer name or "default"] [--first-frame] [--idle]
//        [--hidden]
//   --first-frame: end once the first frame is shown (the start-up reference).
//   --idle: after the first frame, draw only when the window asks (shown, exposed, resized),
//     waiting for events in between: the reference of an idle window.
//   --hidden: a hidden window that waits for events (the reference of a windowless run).
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bare_window <width> <height> [renderer] [--first-frame]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const char* driver = nullptr;
    bool first_frame = false;
    bool idle = false;
    bool hidden = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--first-frame") == 0) {
            first_frame = true;
        } else if (std::strcmp(argv[i], "--idle") == 0) {
            idle = true;
        } else if (std::strcmp(argv[i], "--hidden") == 0) {
            hidden = idle = true;
        } else if (std::strcmp(argv[i], "default") != 0) {
            driver = argv[i];
        }
    }
    if (!SDL_Init(SDL_INIT_VIDEO)) return 1;
    // The window made as that renderer needs it, as the launcher makes its own.
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    const char* first = driver ? driver : SDL_GetRenderDriver(0);
    if (first && std::strncmp(first, "opengl", 6) == 0) flags |= SDL_WINDOW_OPENGL;
    if (driver && std::strcmp(driver, SDL_SOFTWARE_RENDERER) == 0) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, SDL_SOFTWARE_RENDERER);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_Window* window = SDL_CreateWindow("bare", width, height, flags);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, driver) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderVSync(renderer, 1);
    std::printf("renderer %s\n", SDL_GetRendererName(renderer));
    std::fflush(stdout);
    const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window));
    const float hz = mode && mode->refresh_rate >= 1 ? mode->refresh_rate : 60.0f;
    const Uint64 interval = static_cast<Uint64>(1e9 / hz);
    Uint64 next = SDL_GetTicksNS();
    bool running = true;
    bool due = true;  // idle: a frame is owed
    while (running) {
        const Uint64 now = SDL_GetTicksNS();
        SDL_Event event;
        bool have = idle && !due ? SDL_WaitEvent(&event)
                    : next > now ? SDL_WaitEventTimeout(
                                       &event, static_cast<Sint32>((next - now + 999999) / 1000000))
                                 : SDL_PollEvent(&event);
        while (have) {
            if (event.type == SDL_EVENT_QUIT || event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED)
                running = false;
            if (event.type >= SDL_EVENT_WINDOW_FIRST && event.type <= SDL_EVENT_WINDOW_LAST)
                due = true;
            have = SDL_PollEvent(&event);
        }
        if (idle && !due) continue;
        if (SDL_GetTicksNS() < next) continue;
        next += interval;
        if (next < SDL_GetTicksNS()) next = SDL_GetTicksNS();
        due = false;
        SDL_SetRenderDrawColor(renderer, 10, 14, 24, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        std::fputs("frame\n", stdout);
        std::fflush(stdout);
        if (first_frame) running = false;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
