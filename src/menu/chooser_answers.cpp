/*
 * Carries the answer that a file or folder chooser left in the state to the work it was asked for.
 * take_dialog_answer empties the stored answer under the mutex, then goes by folder_dialog_kind: a
 * game folder is written to launcher.ini and may start the game at once, imports pass the save
 * work's guards, and install inputs are just kept in the state. launch_after_folder_choice lasts
 * for one answer, whatever comes of it.
 */
#include "menu/chooser_answers.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/outcome.h"
#include "base/state.h"
#include "game/launch.h"
#include "install/install_state.h"
#include "install/installation_wait.h"
#include "menu/outcome.h"
#include "menu/pages.h"
#include "menu/refresh.h"
#include "menu/save_work.h"
#include "menu/settings.h"
#include "menu/status_line.h"
#include "platform/text.h"
#include "saves/pimlet_import.h"
#include "saves/save_import.h"

namespace {

void take_game_folder(LauncherState& state, const std::string& path) {
    // A line break would end the INI line and start another with whatever follows.
    if (path.find_first_of("\r\n") != std::string::npos) {
        set_status(state, "That folder's name has a line break, which launcher.ini cannot hold.",
                   false);
        return;
    }
    // Counted in bytes of UTF-8, not in characters, so a name with accents gets there sooner;
    // exactly kIniMaxValueBytes still passes.
    if (path.size() > kIniMaxValueBytes) {
        set_status(state, "That folder's name is longer than launcher.ini holds (4096 bytes).",
                   false);
        return;
    }
    state.game_folder = platform::utf8_to_path(path);
    const IniWrite written = state.launcher_ini.set("game", path);
    const bool saved = written == IniWrite::Written;
    // A choice that cannot be saved still holds until the launcher closes: the player chose it
    // to play now. The home page keeps saying that it is not saved.
    state.unsaved_game_folder = saved ? std::string() : path;
    // Refreshed before the failure is reported, so that the report is set last, and before the
    // installation is asked about below.
    refresh_state(state);
    if (!saved) {
        set_status(state, game_folder_not_saved_line(state.launcher_ini, written), false);
    }
    if (state.launch_after_folder_choice && game_installed() && game_folder_usable(state)) {
        apply_outcome(state, launch_game(state));
    }
}

}  // namespace

void take_dialog_answer(LauncherState& state) {
    std::string path;
    std::string error;
    bool answered;
    {
        // The lock covers only the swap, so the work below runs without it. The exchange leaves
        // the fields empty: one answer is acted on once.
        std::lock_guard<std::mutex> lock(state.dialog_mutex);
        path = std::exchange(state.dialog_result, std::string());
        error = std::exchange(state.dialog_error, std::string());
        answered = std::exchange(state.dialog_answered, false);
    }
    if (!answered) return;
    if (path.empty()) {
        // Dropped here too, or a later folder choice could start the game on behalf of this one.
        state.launch_after_folder_choice = false;
        // A cancel says nothing; an error is not a cancel.
        if (!error.empty())
            set_status(state, "The file chooser failed (SDL: " + error + "): nothing was chosen.",
                       false);
        return;
    }
    switch (state.folder_dialog_kind) {
        case ChooserKind::GameFolder:
            take_game_folder(state, path);
            break;
        case ChooserKind::SaveFolder:
            if (refuse_while_save_work_runs(state)) break;
            apply_outcome(state,
                          run_when_installation_free(
                              state, [folder = platform::utf8_to_path(path)](LauncherState& s) {
                                  // Asked again, because the installation may come free only in a
                                  // later frame, with other save work begun meanwhile. The folder
                                  // is captured by value: path is gone by then.
                                  if (std::optional<Outcome> busy = save_work_refusal(s))
                                      return *busy;
                                  return run_save_plan(s, SaveWorkKind::SaveImport,
                                                       prepare_save_import(s, folder));
                              }));
            break;
        case ChooserKind::PimletFile:
            if (refuse_while_save_work_runs(state)) break;
            apply_outcome(state, begin_pimlet_import(state, platform::utf8_to_path(path)));
            break;
        case ChooserKind::GameFile:
            state.game_file = path;
            // A game file and a dump folder exclude each other, so the newer choice clears the
            // older; the update and keys files stay.
            state.dump_folder.clear();
            break;
        case ChooserKind::UpdateFile:
            state.update_file = path;
            break;
        case ChooserKind::KeysFile:
            state.keys_file = path;
            break;
        case ChooserKind::DumpFolder:
            state.dump_folder = path;
            state.game_file.clear();
            break;
    }
    state.launch_after_folder_choice = false;
    sync_rows(state);
}
