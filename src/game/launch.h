// Starting the built game.
#pragma once

#include <cstdint>

#include "base/outcome.h"

struct LauncherState;

// Starts the built game (or the install, the release page or the folder chooser when it cannot
// start yet); the outcome is what the menu then shows (the install page, the chooser, the line
// cleared once the game runs). A failed start is launch_error.
Outcome launch_game(LauncherState& state);
// The project's release page in the browser; nothing when the build has no address for it.
void open_release_page();

// Once per frame while game_process holds a process: when it has ended, closes its handles and
// runs the end of the run below. Nothing happens while it still runs.
Outcome on_game_exit(LauncherState& state);
// The end of a run with its exit code: verdict, minutes, then the launcher ends (a clean --play
// run) or its window comes back and the outcome asks for the saves to be read again.
Outcome on_game_exit(LauncherState& state, uint32_t exit_code);

// Whole minutes between two SDL_GetTicks values, rounded down.
int32_t session_minutes(uint64_t start_ticks, uint64_t now_ticks);
