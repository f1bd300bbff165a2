// Starting the built game.
#pragma once

#include <cstdint>

struct LauncherState;

// Starts the built game (or the install, the release page or the folder chooser when it cannot
// start yet); the outcome is left in the state.
void launch_game(LauncherState& state);
// Opens the game-folder chooser; start_after: launch the game once a usable folder is chosen.
void choose_game_folder(LauncherState& state, bool start_after);
// The project's release page in the browser; nothing when the build has no address for it.
void open_release_page();

// Once per frame while game_process holds a process: when it has ended, closes its handles and
// runs the end of the run below. Nothing happens while it still runs.
void on_game_exit(LauncherState& state);
// The end of a run with its exit code: verdict, minutes, then the launcher ends (a clean --play
// run) or its window comes back and the saves are read again.
void on_game_exit(LauncherState& state, uint32_t exit_code);

// Whole minutes between two SDL_GetTicks values, rounded down.
int32_t session_minutes(uint64_t start_ticks, uint64_t now_ticks);
