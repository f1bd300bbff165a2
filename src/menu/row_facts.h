// What the rows show that only the disk knows, read into the state so that building the rows
// reads no file.
#pragma once

#include <filesystem>
#include <string>

struct LauncherState;

// Reads what the rows show that only the disk knows into row_facts: the build and its update
// need, the game folder and the game's version, and graphics.ini again, so that edits made in a
// text editor while the launcher runs show; on MORE the shader cache's size, on the saves page
// the newest write in each backup shown. Run by refresh_state and on every page change.
void read_row_facts(LauncherState& state);

// The version of the game's main program from its ELF header: "1.0.4", "1.0.0" or
// "Unknown version"; empty when the file cannot be opened.
std::string game_version_text(const std::filesystem::path& elf);
