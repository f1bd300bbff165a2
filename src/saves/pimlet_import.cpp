#include "saves/pimlet_import.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/installation_lock.h"
#include "base/paths.h"
#include "base/state.h"
#include "platform/game_process.h"
#include "platform/text.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/pimlet_file.h"
#include "saves/save_editor.h"
#include "saves/save_progress.h"
#include "saves/save_writes.h"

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

struct PimletJob {
    uint32_t slot;
    std::string replaced;  // the resident's name
    std::vector<uint8_t> avatar;
    fs::path file;
    std::string name;  // the avatar's, for the line
};

// Nothing changed: the line alone.
Outcome refused(std::string_view line) {
    return Outcome::said(std::string(line), false);
}

// The save changed (or may have): its residents and facts are read again.
Outcome written(std::string line, bool ok) {
    Outcome o = Outcome::said_and_refreshed(std::move(line), ok);
    o.relist_residents = true;
    return o;
}

Outcome pimlet_work(const PimletJob& job) {
    // From here to the write, the save is this launcher's alone: a second import at the same
    // moment waits, so neither overwrites the other's resident.
    InstallationLock lock;
    if (!lock.held()) return refused(lock.refusal());
    if (settle_player_data().found == SettleFound::Stuck) return refused(kSaveUnsettled);
    // Sizes are checked again: the files may have changed since the avatar was chosen, and a
    // backup of a save that cannot be edited would be made for nothing.
    if (PimletWrite sizes = check_pimlet_write_sizes(save_folder(), job.avatar, job.file);
        sizes != PimletWrite::Ok) {
        return refused(pimlet_write_message(sizes));
    }
    // A backup holds a link inside the save as the link: the files written behind it, or in
    // its place, would replace what no backup holds.
    for (const char* name : {"Ugc", "Pimlet.sav", "Player.sav"}) {
        if (platform::entry_info(join_path(save_folder(), name)).kind ==
            platform::EntryKind::Link) {
            return refused(std::string(name) +
                           " in the save is a link to another place: the backups would hold "
                           "only the link, so nothing was changed.");
        }
    }
    if (std::string in_way = record_place_taken(save_folder()); !in_way.empty())
        return refused("Nothing was changed: " + in_way);
    const fs::path sources[] = {paths().userdata_dir};
    begin_save_progress(sources);
    if (!make_backup("before_pimlet_import"))
        return refused("The save could not be backed up: nothing was changed.");
    clear_save_journal();
    PimletWrite result = write_pimlet_into_save(save_folder(), job.slot, job.avatar, job.file);
    if (result == PimletWrite::Ok) {
        return written(
            job.name + " replaced " + job.replaced + ". Your previous save is in the backups.",
            true);
    }
    return written(pimlet_write_failure_status(result), false);
}

}  // namespace

Outcome begin_pimlet_import(LauncherState& state, const fs::path& file) {
    settle_player_data();
    PimletRead read = read_pimlet_file(file, state.pimlet_bytes);
    if (read != PimletRead::Ok) return refused(pimlet_read_message(read));
    if (PimletWrite sizes = check_pimlet_write_sizes(save_folder(), state.pimlet_bytes, file);
        sizes != PimletWrite::Ok) {
        state.pimlet_bytes.clear();
        return refused(pimlet_write_message(sizes));
    }
    state.residents = list_residents(save_folder());
    if (state.residents.empty())
        return refused("No island to import into yet: play once and save first.");
    state.pimlet_path = file;
    state.pimlet_name = name_for_messages(state.pimlet_bytes, file);
    return Outcome::opened(MenuPage::AvatarTarget);
}

SavePlan prepare_pimlet_import(LauncherState& state, uint32_t slot,
                               const std::string& resident_name) {
    if (state.game_process.running() || platform::game_running_anywhere())
        return {{}, refused("Close the game before importing a Pimlet.")};
    // Without a file read by begin_pimlet_import there is nothing to write: refuse before the
    // backup and the journal clean-up touch anything.
    PimletRead layout = check_pimlet_layout(state.pimlet_bytes);
    if (layout != PimletRead::Ok) return {{}, refused(pimlet_read_message(layout))};
    // Copies: the job may run while the window goes on with the state.
    PimletJob job{slot, resident_name, state.pimlet_bytes, state.pimlet_path, state.pimlet_name};
    return {SaveJob([job = std::move(job)] { return pimlet_work(job); }), {}};
}

Outcome import_pimlet(LauncherState& state, uint32_t slot, const std::string& resident_name) {
    SavePlan plan = prepare_pimlet_import(state, slot, resident_name);
    return plan.job ? plan.job() : plan.refused;
}
