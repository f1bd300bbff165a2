/*
 * Turns the comma-separated test switch, or else the built-in names, into the list that the
 * process search receives.
 */
#include <string_view>

#include "platform/env.h"
#include "platform/game_process.h"
#include "platform/process_snapshot.h"

namespace platform {

std::vector<std::string> game_program_names() {
    std::vector<std::string> names;
    if (auto value = get_env("LAUNCHER_TEST_GAME_PROGRAMS")) {
        std::string_view rest = *value;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            // Empty entries are skipped: "a,,b" gives a and b, and a lone comma leaves the
            // defaults.
            if (comma != 0) names.emplace_back(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    if (names.empty()) names = {"vorrin_play.exe", "vorrin_native.exe"};
    return names;
}

bool game_running_anywhere() {
    return any_process_named(game_program_names());
}

}  // namespace platform
