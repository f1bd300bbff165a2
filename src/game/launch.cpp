#include "game/launch.h"

#include "platform/process_snapshot.h"

bool is_game_process_running() {
    return platform::any_process_named({"vorrin_play.exe", "vorrin_native.exe"});
}
