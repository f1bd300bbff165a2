#include <dlfcn.h>

#include "platform/display.h"

namespace platform {

namespace {

// The few libX11 entry points used here, by their C signatures.
using OpenDisplay = void* (*)(const char*);
using CloseDisplay = int (*)(void*);
using ListExtensions = char** (*)(void*, int*);
using FreeExtensionList = int (*)(char**);

}  // namespace

std::optional<std::vector<std::string>> x_server_extensions() {
    // Already mapped when SDL chose its X11 driver: this only takes another reference.
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return std::nullopt;
    auto open = reinterpret_cast<OpenDisplay>(dlsym(lib, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(lib, "XCloseDisplay"));
    auto list = reinterpret_cast<ListExtensions>(dlsym(lib, "XListExtensions"));
    auto free_list = reinterpret_cast<FreeExtensionList>(dlsym(lib, "XFreeExtensionList"));
    std::optional<std::vector<std::string>> names;
    void* display = open && close && list && free_list ? open(nullptr) : nullptr;
    if (display) {
        names.emplace();
        int count = 0;
        if (char** found = list(display, &count)) {
            for (int i = 0; i < count; ++i)
                names->emplace_back(found[i]);
            free_list(found);
        }
        close(display);
    }
    dlclose(lib);
    return names;
}

}  // namespace platform
