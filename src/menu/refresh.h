// What the menu shows about the installation, read again from the disk and the gamepads.
#pragma once

#include <filesystem>
#include <string>

struct LauncherState;

// Reads again the game folder, the save size and date, the backups, the shader-pair count and
// the gamepad name, then the facts the rows show (read_row_facts), and brings the rows up to
// date with them. Changes no file.
void refresh_state(LauncherState& state);

// Reads what the rows show that only the disk knows into row_facts: the build and its update
// need, the game folder and the game's version, the shader cache's size, the newest write in
// each backup shown; and graphics.ini again, so that edits made in a text editor while the
// launcher runs show. Run by refresh_state and on every page change.
void read_row_facts(LauncherState& state);

// The version of the game's main program from its ELF header: "1.0.4", "1.0.0" or
// "Unknown version"; empty when the file cannot be opened.
std::string game_version_text(const std::filesystem::path& elf);
