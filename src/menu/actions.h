// What the focused row does when activated, and going back.
#pragma once

#include <cstdint>
#include <filesystem>

#include "menu/pages.h"

struct LauncherState;

// Steps the focused settings row by `direction` (-1 or +1), wrapping at both ends, writes it
// to graphics.ini and rebuilds the rows. A failed write is reported in the status line.
void adjust_setting(LauncherState& state, int direction);

// Acts on the focused row of the current page.
void activate_row(LauncherState& state);

// Back: to the saves page from the avatar target list, to the home page from the others.
// The install page cannot be left while an install runs.
void go_back(LauncherState& state);

// How the rows open folders and files for the user: the shell and the text editor of
// src/platform by default. Tests put recorders here (there is no desktop to open them on).
struct ShellOpeners {
    bool (*open)(const std::filesystem::path& path);
    bool (*edit)(const std::filesystem::path& path);
};
ShellOpeners& shell_openers();
