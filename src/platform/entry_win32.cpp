#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#define SDL_MAIN_HANDLED
#include <SDL3/SDL_main.h>

#include "platform/entry.h"

namespace platform {

int run_app(int, char**, MainFunction main_function) {
    // Printed lines end with a bare line feed, as on every platform.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // No arguments: SDL takes the command line from GetCommandLineW and hands it on as UTF-8,
    // where main's own argv would be in the ANSI code page.
    return SDL_RunApp(0, nullptr, main_function, nullptr);
}

}  // namespace platform
