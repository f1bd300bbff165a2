// The pages of the menu and their rows, built again from the state whenever what they show
// changes.
#pragma once

#include <SDL3/SDL_pixels.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/menu_page.h"
#include "base/menu_row.h"

struct LauncherState;

// Builds `rows` for `page` from the state alone (what only the disk knows comes from
// row_facts), then keeps `focused_row` inside the rows. Reads no file.
void rebuild_rows(LauncherState& state);

// The key of everything rebuild_rows reads: equal keys build equal rows.
uint64_t rows_key(const LauncherState& state);

// Builds the rows again when what they show has changed since they were last built. The frame
// runs it every pass and before each input event; the menu's own entry points (a page change, a
// row pressed, an outcome applied, a refresh) end with it, so that the next input meets what
// they left. No operation has to remember it.
void sync_rows(LauncherState& state);

// Moves to `page` with the focus, scroll, animations, armed row and status line reset; the facts
// the page shows are read again (read_row_facts).
void change_page(LauncherState& state, MenuPage page);

// Whether `action` belongs on `page`: a debug build checks every row it builds against it.
// It is read from the row actions' table (menu/actions.cpp), where each action says what it does.
bool action_belongs_on(RowAction action, MenuPage page);

// The focused row, or nullptr on an empty page.
const MenuRow* focused_menu_row(const LauncherState& state);
// The action of the focused row; None on an empty page.
RowAction focused_action(const LauncherState& state);

// The colour a row's value is drawn in, chosen by its text alone.
SDL_FColor value_colour(const std::string& value);
