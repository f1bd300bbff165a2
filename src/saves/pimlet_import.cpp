#include "saves/pimlet_import.h"

#include <vector>

#include "menu/pages.h"
#include "menu/refresh.h"
#include "platform/game_process.h"
#include "platform/text.h"
#include "saves/backups.h"
#include "saves/installation_lock.h"
#include "saves/pimlet_file.h"
#include "saves/save_editor.h"
#include "shell/paths.h"
#include "shell/state.h"

namespace fs = std::filesystem;

namespace {

fs::path save_folder() {
    return join_path(paths().userdata_dir, "save");
}

// The name stored in the file (versions 2 and 3), else the file name without its extension.
std::string name_for_messages(const std::vector<uint8_t>& avatar, const fs::path& file) {
    std::string name;
    if (avatar[0] >= 2 && avatar.size() >= kPimletNameOffset + kResidentNameBytes) {
        name = utf16_to_utf8(std::span(avatar).subspan(kPimletNameOffset, kResidentNameBytes),
                             kResidentNameBytes / 2);
    }
    if (name.empty()) name = platform::path_to_utf8(file.stem());
    return name;
}

}  // namespace

void begin_pimlet_import(LauncherState& state, const fs::path& file) {
    state.status_ok = false;
    settle_player_data();
    PimletRead read = read_pimlet_file(file, state.pimlet_bytes);
    if (read != PimletRead::Ok) {
        state.status_text = pimlet_read_message(read);
        rebuild_rows(state);
        return;
    }
    if (PimletWrite sizes = check_pimlet_write_sizes(save_folder(), state.pimlet_bytes, file);
        sizes != PimletWrite::Ok) {
        state.pimlet_bytes.clear();
        state.status_text = pimlet_write_message(sizes);
        rebuild_rows(state);
        return;
    }
    state.residents = list_residents(save_folder());
    if (state.residents.empty()) {
        state.status_text = "No island to import into yet: play once and save first.";
        rebuild_rows(state);
        return;
    }
    state.pimlet_path = file;
    state.pimlet_name = name_for_messages(state.pimlet_bytes, file);
    change_page(state, MenuPage::AvatarTarget);
}

void import_pimlet(LauncherState& state, uint32_t slot, const std::string& resident_name) {
    // The caller's name may live in `residents`, which is listed again below.
    const std::string replaced = resident_name;
    state.status_ok = false;
    if (state.game_process.running() || platform::game_running_anywhere()) {
        state.status_text = "Close the game before importing a Pimlet.";
        rebuild_rows(state);
        return;
    }
    // Without a file read by begin_pimlet_import there is nothing to write: refuse before the
    // backup and the journal clean-up touch anything.
    PimletRead layout = check_pimlet_layout(state.pimlet_bytes);
    if (layout != PimletRead::Ok) {
        state.status_text = pimlet_read_message(layout);
        rebuild_rows(state);
        return;
    }
    // From here to the write, the save is this launcher's alone: a second import at the same
    // moment waits, so neither overwrites the other's resident.
    InstallationLock lock;
    if (!lock.held()) {
        state.status_text = lock.refusal();
        rebuild_rows(state);
        return;
    }
    if (settle_player_data().found == SettleFound::Stuck) {
        state.status_text = kSaveUnsettled;
        rebuild_rows(state);
        return;
    }
    // Sizes are checked again: the files may have changed since the avatar was chosen, and a
    // backup of a save that cannot be edited would be made for nothing.
    if (PimletWrite sizes =
            check_pimlet_write_sizes(save_folder(), state.pimlet_bytes, state.pimlet_path);
        sizes != PimletWrite::Ok) {
        state.status_text = pimlet_write_message(sizes);
        rebuild_rows(state);
        return;
    }
    if (!make_backup("before_pimlet_import")) {
        state.status_text = "The save could not be backed up: nothing was changed.";
        rebuild_rows(state);
        return;
    }
    clear_save_journal();
    PimletWrite result =
        write_pimlet_into_save(save_folder(), slot, state.pimlet_bytes, state.pimlet_path);
    state.status_ok = result == PimletWrite::Ok;
    state.status_text = state.status_ok ? state.pimlet_name + " replaced " + replaced +
                                              ". Your previous save is in the backups."
                                        : pimlet_write_failure_status(result);
    state.residents = list_residents(save_folder());
    refresh_state(state);  // rebuilds the rows
}
