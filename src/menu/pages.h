// The pages of the menu and their rows, rebuilt from the state after every change.
#pragma once

#include <SDL3/SDL_pixels.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/menu_page.h"
#include "base/menu_row.h"

struct LauncherState;

// Builds `rows` for `page` from the state and the files (graphics.ini is loaded again first),
// then keeps `focused_row` inside the rows.
void rebuild_rows(LauncherState& state);

// Moves to `page` with the focus, scroll, animations, armed row and status line reset.
void change_page(LauncherState& state, MenuPage page);

// Whether `action` belongs on `page`: a debug build checks every row it builds against it.
// It is read from the row actions' table (menu/actions.cpp), where each action says what it does.
bool action_belongs_on(RowAction action, MenuPage page);

// The focused row, or nullptr on an empty page.
const MenuRow* focused_menu_row(const LauncherState& state);
// The action of the focused row; None on an empty page.
RowAction focused_action(const LauncherState& state);

// The version of the game's main program from its ELF header: "1.0.4", "1.0.0" or
// "Unknown version"; empty when the file cannot be opened.
std::string game_version_text(const std::filesystem::path& elf);

// The colour a row's value is drawn in, chosen by its text alone.
SDL_FColor value_colour(const std::string& value);
