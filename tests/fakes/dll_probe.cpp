// Loads DLLs by name, as SDL and the delay-load helper do: "dll_probe NAME..." calls
// LoadLibraryW for each and prints "NAME loaded" or "NAME not found". Built twice: plain, as any
// program would, to show that a DLL of that name in its folder is taken (the planting the test
// guards against), and with the launcher's entry (DLL_PROBE_GUARDED), which must take them from
// System32 only, also when SDL starts its gamepad and video subsystems.
#include <windows.h>

#include <cstdio>

#ifdef DLL_PROBE_GUARDED
#include <SDL3/SDL.h>

#include "platform/entry.h"
#endif

namespace {

int probe(int argc, char** argv) {
#ifdef DLL_PROBE_GUARDED
    // SDL's own loads: HID and the game controller DLLs, the video driver's.
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
        std::printf("SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Quit();
#endif
    for (int i = 1; i < argc; ++i) {
        wchar_t name[260];
        if (MultiByteToWideChar(CP_UTF8, 0, argv[i], -1, name, 260) <= 0) return 2;
        HMODULE module = LoadLibraryW(name);
        std::printf("%s %s\n", argv[i], module ? "loaded" : "not found");
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef DLL_PROBE_GUARDED
    // Through the launcher's own entry, with its DLL search set-up.
    return platform::run_app(argc, argv, probe);
#else
    return probe(argc, argv);
#endif
}
