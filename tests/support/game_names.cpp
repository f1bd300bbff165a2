// Compiled into every test program. The program names the game after itself
// (LAUNCHER_TEST_GAME_PROGRAMS, which the launchers it starts inherit): its imports then see
// the stand-in game it starts, and no copy of the game, nor another test run's stand-in, that
// runs elsewhere on the machine.
#include <string>

#include "platform/env.h"
#include "platform/process.h"

namespace {

const bool kNamed = [] {
    if (!platform::get_env("LAUNCHER_TEST_GAME_PROGRAMS")) {
        const std::string id = std::to_string(platform::current_process_id());
        platform::set_env("LAUNCHER_TEST_GAME_PROGRAMS",
                          "vorrin_play_test" + id + ".exe,vorrin_native_test" + id + ".exe");
    }
    return true;
}();

}  // namespace
