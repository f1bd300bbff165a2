/*
 * Builds the install page's rows afresh from the launcher state and changes nothing in it. A
 * chosen dump folder gives one short set of rows; otherwise the game, update and keys files get a
 * row each. Both sets end with INSTALL and BACK.
 */
#include "menu/install_inputs.h"

#include "base/state.h"

// The name starts after the last slash of either kind, so D:/games\a.bin gives "Chosen: a.bin".
std::string input_value_text(std::string_view path, std::string_view placeholder, bool found) {
    if (path.empty()) return std::string(placeholder);
    size_t cut = path.find_last_of("\\/");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    return std::string(found ? "Found: " : "Chosen: ") + std::string(name);
}

std::string install_estimate_text(bool build_present) {
    return build_present ? "About 20 minutes (update)" : "About 40 minutes";
}

std::vector<MenuRow> install_input_rows(const LauncherState& s) {
    std::vector<MenuRow> rows;
    auto add = [&](RowAction action, const char* label, std::string value) {
        MenuRow row;
        row.label = label;
        row.value = std::move(value);
        row.action = action;
        rows.push_back(std::move(row));
    };
    // The dump folder takes precedence: file paths still set in the state get no row.
    if (!s.dump_folder.empty()) {
        add(RowAction::ChooseDumpFolder, "GAME FOLDER",
            input_value_text(s.dump_folder, "", s.dump_folder_found));
        add(RowAction::UseGameFiles, "USE GAME FILES INSTEAD", "Choose...");
        add(RowAction::Install, "INSTALL", install_estimate_text(s.row_facts.build_present));
        add(RowAction::Back, "BACK", "");
        return rows;
    }
    add(RowAction::ChooseGameFile, "GAME",
        input_value_text(s.game_file, "Choose...", s.game_file_found));
    add(RowAction::ChooseUpdateFile, "UPDATE 1.0.4",
        input_value_text(s.update_file, "Optional: Choose...", s.update_file_found));
    add(RowAction::ChooseKeysFile, "PROD.KEYS",
        input_value_text(s.keys_file, "Choose...", s.keys_file_found));
    add(RowAction::ChooseDumpFolder, "OR A DUMP FOLDER", "Choose...");
    // The row is there even while inputs are missing; only its value tells. The update is
    // optional, so it is not tested.
    add(RowAction::Install, "INSTALL",
        !s.game_file.empty() && !s.keys_file.empty()
            ? install_estimate_text(s.row_facts.build_present)
            : "Choose the game and keys first");
    add(RowAction::Back, "BACK", "");
    return rows;
}
