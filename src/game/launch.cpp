#include "game/launch.h"

#include "platform/process_snapshot.h"

bool is_game_process_running() {
    return platform::any_process_named({"vorrin_play.exe", "vorrin_native.exe"});
}

// Not built yet: nothing starts.
void launch_game(LauncherState&) {}
void choose_game_folder(LauncherState&, bool) {}
void on_game_exit(LauncherState&) {}
