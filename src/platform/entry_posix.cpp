#define SDL_MAIN_HANDLED
#include <SDL3/SDL_main.h>

#include "platform/entry.h"

namespace platform {

int run_app(int argc, char** argv, MainFunction main_function) {
    // SDL's generic entry has no command line of its own to fall back on: pass main's.
    return SDL_RunApp(argc, argv, main_function, nullptr);
}

}  // namespace platform
