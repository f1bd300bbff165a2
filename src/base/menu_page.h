// The pages of the menu by name; a header of its own so that the command line can name them.
#pragma once

#include <cstdint>

// The pages of the menu, as stored in LauncherState::page.
enum class MenuPage : uint32_t {
    Home = 0,
    Settings = 1,
    Saves = 2,
    Controls = 3,
    More = 4,
    AvatarTarget = 5,
    Install = 6,
};
