// The pages of the menu and their rows, rebuilt from the state after every change.
#pragma once

#include <SDL3/SDL_pixels.h>

#include <filesystem>
#include <string>

struct LauncherState;

struct MenuRow {
    std::string label;
    std::string value;
    bool adjustable = false;  // a settings row: left, right and a click step its value
};

// Page numbers of LauncherState::page.
enum MenuPage : uint32_t {
    kHomePage = 0,
    kSettingsPage = 1,
    kSavesPage = 2,
    kControlsPage = 3,
    kMorePage = 4,
    kAvatarTargetPage = 5,
    kInstallPage = 6,
};

// Builds `rows` for `page` from the state and the files (graphics.ini is loaded again first),
// then keeps `focused_row` inside the rows.
void rebuild_rows(LauncherState& state);

// The version of the game's main program from its ELF header: "1.0.4", "1.0.0" or
// "Unknown version"; empty when the file cannot be opened.
std::string game_version_text(const std::filesystem::path& elf);

// The colour a row's value is drawn in, chosen by its text alone.
SDL_FColor value_colour(const std::string& value);
