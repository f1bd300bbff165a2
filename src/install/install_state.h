// What is installed, asked of the file system each time: nothing here is cached, so a change on
// disk shows at the next question. Every file-system error counts as absence.
#pragma once

#include <filesystem>
#include <string>

struct LauncherState;

// vorrin_native.exe and vorrin_game.dll are both files in the work folder.
bool build_present();
// The installer scripts (scripts/install.py in the port folder) are there.
bool scripts_present();
// The game's main program to start and to read the version from; returned even when missing.
std::filesystem::path locate_game_main(const LauncherState& state);
// The main program is a file and the game folder has its romfs folder.
bool game_folder_usable(const LauncherState& state);
// An install was begun and has not finished (build/state.json).
bool install_unfinished();
// The game is built and its installer's own record does not say the install is unfinished: a
// build step stopped halfway leaves the game's files but not a game to play.
bool game_installed();
// The build was made with another script version than the scripts now present.
bool install_needs_update();

// The first line of version.txt, at most 63 bytes, trailing NUL, tab, CR, LF and spaces dropped.
std::string read_scripts_version();
