#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#define SDL_MAIN_HANDLED
#include <SDL3/SDL_main.h>

#include "platform/entry.h"

namespace {

// Every DLL loaded from now on comes from System32 only, never from the program's folder or the
// current one, where anyone who can drop a file beside the launcher could plant a hid.dll or a
// version.dll. Run as the first constructor, before any other code of the program: SDL loads
// DLLs by name at run time, and the imports outside the known DLLs are delay-loaded (see
// CMakeLists.txt), so they too go through this search.
__attribute__((constructor(101))) void load_dlls_from_system32_only() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
}

}  // namespace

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
