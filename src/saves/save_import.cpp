#include "saves/save_import.h"

#include <system_error>
#include <vector>

#include "menu/refresh.h"
#include "platform/files.h"
#include "platform/fs.h"
#include "platform/game_process.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/installation_lock.h"
#include "shell/paths.h"
#include "shell/state.h"

namespace fs = std::filesystem;

namespace {

const char* const kSaveFiles[] = {"Map.sav", "Pimlet.sav", "Player.sav"};

bool holds_save(const fs::path& folder) {
    for (const char* name : kSaveFiles) {
        if (!platform::is_file(join_path(folder, name))) return false;
    }
    return true;
}

uint64_t pimlet_write_time(const fs::path& folder) {
    std::optional<platform::FileInfo> info = platform::file_info(join_path(folder, "Pimlet.sav"));
    return info ? info->write_time : 0;
}

// True when `inner` is `outer` or lies below it. Compared by file identity, so letter case and
// links make no difference.
bool is_within(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    fs::path at = fs::canonical(inner, ec);
    if (ec) return false;
    for (;;) {
        if (fs::equivalent(at, outer, ec)) return true;
        fs::path up = at.parent_path();
        if (up == at || up.empty()) return false;
        at = up;
    }
}

// True when either folder lies in the other, so that the copies would read what they write. A
// save folder not made yet counts by its nearest existing parent.
bool overlaps(const fs::path& source, const fs::path& save_dir) {
    fs::path existing = save_dir;
    while (!platform::exists(existing) && existing.has_relative_path()) {
        existing = existing.parent_path();
    }
    return is_within(source, save_dir) || is_within(existing, source);
}

bool holds_anything(const fs::path& folder) {
    // Whatever cannot be listed counts as holding something: it is then backed up, or the
    // backup fails and nothing is removed.
    if (!platform::is_directory(folder)) return false;
    auto names = platform::list_folder(folder);
    return !names || !names->empty();
}

// Puts the files and folders of the imported save in place; false at the first failure.
bool replace_save(const fs::path& source, const fs::path& save_dir) {
    platform::create_directories(save_dir);  // a failure shows in the copies
    clear_save_journal();
    for (const char* name : kSaveFiles) {
        if (!platform::copy_file_replacing(join_path(source, name), join_path(save_dir, name))) {
            return false;
        }
    }
    std::vector<fs::path> old_folders = subfolders(save_dir);
    std::vector<fs::path> new_folders = subfolders(source);
    // A link among them goes, not what it names: that may lie outside the installation.
    for (const fs::path& old : old_folders) {
        if (!platform::remove_tree(old)) return false;
    }
    for (const fs::path& folder : new_folders) {
        if (!copy_folder_contents(folder, save_dir / folder.filename())) return false;
    }
    return true;
}

}  // namespace

fs::path find_save_folder(const fs::path& folder, int depth) {
    if (holds_save(folder)) return folder;
    if (depth <= 0) return {};
    fs::path best;
    uint64_t best_time = 0;
    for (const fs::path& sub : subfolders(folder)) {
        fs::path found = find_save_folder(sub, depth - 1);
        if (found.empty()) continue;
        uint64_t time = pimlet_write_time(found);
        if (best.empty() || time > best_time) {
            best = found;
            best_time = time;
        }
    }
    return best;
}

void import_save(LauncherState& state, const fs::path& folder) {
    state.status_ok = false;
    if (state.game_process.running() || platform::game_running_anywhere()) {
        state.status_text = "Close the game before importing a save.";
        return;
    }
    fs::path source = find_save_folder(folder, 3);
    if (source.empty()) {
        state.status_text = "No save there: the folder needs Map.sav, Pimlet.sav and Player.sav.";
        return;
    }
    const PathSet& p = paths();
    fs::path save_dir = join_path(p.userdata_dir, "save");
    // The current save copied over itself, or a save whose folders hold the current one, would
    // destroy what the import copies.
    if (overlaps(source, save_dir)) {
        state.status_text = "That folder overlaps the current save: choose another one.";
        return;
    }

    InstallationLock lock;
    if (!lock.held()) {
        state.status_text = lock.refusal();
        return;
    }
    settle_player_data();
    // Whatever `userdata` holds is backed up before anything is removed: the journal files
    // alone are the player's too.
    bool had_files = holds_anything(p.userdata_dir);
    bool backed_up = !had_files || make_backup("before_import");
    bool ok = backed_up && replace_save(source, save_dir);
    state.status_ok = ok;
    if (!backed_up) {
        // Nothing was removed, and no backup holds the save: the line must not send the player
        // to the backups for it.
        state.status_text = "The save could not be backed up: nothing was changed.";
    } else if (had_files) {
        state.status_text = ok ? "Save imported. Your previous save is in the backups."
                               : "The import failed: your previous save is in the backups.";
    } else {
        state.status_text = ok ? "Save imported." : "The import failed.";
    }
    refresh_state(state);
}
