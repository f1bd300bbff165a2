// Starting the built game, and the check whether a game runs anywhere on this PC.
#pragma once

// True when any process on the machine is "vorrin_play.exe" or "vorrin_native.exe" (ignoring
// case), this launcher's game or any other copy.
bool is_game_process_running();

struct LauncherState;

// Starts the built game (or the install, the release page or the folder chooser when it cannot
// start yet); the outcome is left in the state.
void launch_game(LauncherState& state);
// Opens the game-folder chooser; start_after: launch the game once a usable folder is chosen.
void choose_game_folder(LauncherState& state, bool start_after);
// The end of a run, when game_process has ended: exit code, verdict, minutes, the window back.
void on_game_exit(LauncherState& state);
