/*
 * Turns the search's JSON output into install inputs, replacing the previous ones even where
 * nothing was found.
 */
#include "install/discovery.h"

#include "install/install_phase.h"
#include "install/json.h"
#include "shell/state.h"

void take_discovery_result(LauncherState& state) {
    JsonValue doc = parse_json(state.discovery_output);
    const JsonValue& best = doc.member("best");
    state.game_file = best.member("base").as_string();
    state.update_file = best.member("update").as_string();
    state.keys_file = best.member("prod_keys").as_string();
    state.firmware_path = best.member("firmware").as_string();
    state.dump_folder = best.member("dump").as_string();
    // Each flag is true exactly when its path is non-empty; firmware_path gets no flag here, so
    // its own emptiness has to be tested.
    state.game_file_found = !state.game_file.empty();
    state.update_file_found = !state.update_file.empty();
    state.keys_file_found = !state.keys_file.empty();
    state.dump_folder_found = !state.dump_folder.empty();
    state.install_phase = InstallPhase::InputsReady;
    state.focused_row = 0;
}
