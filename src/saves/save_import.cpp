#include "saves/save_import.h"

#include <system_error>
#include <vector>

#include "menu/refresh.h"
#include "menu/status_line.h"
#include "platform/files.h"
#include "platform/fs.h"
#include "platform/game_process.h"
#include "platform/text.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/installation_lock.h"
#include "saves/save_writes.h"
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

enum class Replaced { Done, Failed, Unfinished };

// A folder of the source: a folder, or a link that names one (copied as what it names).
bool is_subfolder(const fs::path& path) {
    platform::EntryKind kind = platform::entry_info(path).kind;
    return kind == platform::EntryKind::Folder ||
           (kind == platform::EntryKind::Link && platform::is_directory(path));
}

// Fills `fresh` with the save the import makes: the three files and every folder of `source`,
// and the loose files of the current save beside them.
bool fill_new_save(const fs::path& source, const fs::path& save_dir, const fs::path& fresh) {
    for (const char* name : kSaveFiles) {
        if (!platform::copy_file_replacing(join_path(source, name), join_path(fresh, name))) {
            return false;
        }
        save_write_step();
    }
    // Every folder of the source arrives, whatever its name ("Ugc " included), or the import
    // fails: the listing and the copies see each entry as it is named.
    std::optional<std::vector<fs::path>> names = platform::list_folder(source);
    if (!names) return false;
    for (const fs::path& name : *names) {
        if (!is_subfolder(source / name)) continue;
        if (!copy_folder_contents(source / name, fresh / name)) return false;
        save_write_step();
    }
    if (!platform::is_directory(save_dir)) return true;
    names = platform::list_folder(save_dir);
    if (!names) return false;
    for (const fs::path& name : *names) {
        const fs::path from = save_dir / name;
        const std::string text = platform::path_to_utf8(name);
        bool replaced = text == kSaveCommitRecord;
        for (const char* save_file : kSaveFiles)
            replaced = replaced || text == save_file;
        if (replaced || is_subfolder(from)) continue;
        bool copied = true;
        switch (platform::entry_info(from).kind) {
            case platform::EntryKind::File:
                copied = platform::copy_file_replacing(from, fresh / name);
                break;
            case platform::EntryKind::Link:
                copied =
                    platform::copy_link(from, fresh / name) ||
                    (platform::is_file(from) && platform::copy_file_replacing(from, fresh / name));
                break;
            case platform::EntryKind::Missing:
            case platform::EntryKind::Folder:
            case platform::EntryKind::Other:
                break;
        }
        if (!copied) return false;
    }
    return true;
}

// Puts the imported save in place of the current one as one step: it is made whole and flushed
// beside the save, then swapped in under a record.
Replaced replace_save(const fs::path& source, const fs::path& save_dir) {
    const fs::path userdata = save_dir.parent_path();
    if (!platform::create_directories(userdata)) return Replaced::Failed;
    SaveWriteSet writes(userdata);
    fs::path fresh = writes.stage_folder(save_dir);
    if (fresh.empty() || !fill_new_save(source, save_dir, fresh)) return Replaced::Failed;
    // The game's journal belongs to the save that goes; cleared just before the new one goes in.
    clear_save_journal();
    switch (writes.commit()) {
        case SaveWriteSet::Commit::Done:
            return Replaced::Done;
        case SaveWriteSet::Commit::NotWritten:
            return Replaced::Failed;
        case SaveWriteSet::Commit::Unfinished:
            return Replaced::Unfinished;
    }
    return Replaced::Failed;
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
    if (state.game_process.running() || platform::game_running_anywhere()) {
        set_status(state, "Close the game before importing a save.", false);
        return;
    }
    fs::path source = find_save_folder(folder, 3);
    if (source.empty()) {
        set_status(state, "No save there: the folder needs Map.sav, Pimlet.sav and Player.sav.",
                   false);
        return;
    }
    const PathSet& p = paths();
    fs::path save_dir = join_path(p.userdata_dir, "save");
    // The current save copied over itself, or a save whose folders hold the current one, would
    // destroy what the import copies.
    if (overlaps(source, save_dir)) {
        set_status(state, "That folder overlaps the current save: choose another one.", false);
        return;
    }

    InstallationLock lock;
    if (!lock.held()) {
        set_status(state, lock.refusal(), false);
        return;
    }
    // A change that a crash cut short and that cannot be finished now would be carried out
    // later over the imported save.
    if (settle_player_data().found == SettleFound::Stuck) {
        set_status(state, kSaveUnsettled, false);
        refresh_state(state);
        return;
    }
    // Whatever `userdata` holds is backed up before anything is removed: the journal files
    // alone are the player's too.
    bool had_files = holds_anything(p.userdata_dir);
    bool backed_up = !had_files || make_backup("before_import");
    Replaced replaced = backed_up ? replace_save(source, save_dir) : Replaced::Failed;
    bool ok = replaced == Replaced::Done;
    if (replaced == Replaced::Unfinished) {
        set_status(state,
                   "The import could not be finished: the launcher finishes it when it starts "
                   "next. Your previous save is in the backups.",
                   ok);
    } else if (!backed_up) {
        // Nothing was removed, and no backup holds the save: the line must not send the player
        // to the backups for it.
        set_status(state, "The save could not be backed up: nothing was changed.", ok);
    } else if (had_files) {
        set_status(state,
                   ok ? "Save imported. Your previous save is in the backups."
                      : "The import failed: your previous save is in the backups.",
                   ok);
    } else {
        set_status(state, ok ? "Save imported." : "The import failed.", ok);
    }
    refresh_state(state);
}
