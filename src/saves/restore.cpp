#include "saves/restore.h"

#include <optional>
#include <span>
#include <string>

#include "base/installation_lock.h"
#include "base/paths.h"
#include "base/state.h"
#include "platform/fs.h"
#include "platform/game_process.h"
#include "platform/shell.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/save_progress.h"
#include "saves/save_writes.h"

namespace fs = std::filesystem;

namespace {

const char kGameRuns[] = "Close the game before restoring a save.";
const char kNotBackedUp[] = "The save could not be backed up: nothing was changed.";
const char kRestoreFailed[] = "The restore failed: your previous save is in the backups.";
const char kRestoreNotCleared[] =
    "The restore failed: the current save could not be removed. It is in the backups.";
const char kRestoreLinkNotMade[] =
    "The restore failed: the save is a link to another folder, and this system would not make "
    "that link again. Nothing was changed: your previous save is in the backups.";
const char kRestoreUnfinished[] =
    "The restore could not be finished: the launcher finishes it when it starts next. Your "
    "previous save is in the backups.";

// The old `userdata`, moved aside once the restored one is in place, goes to the Recycle Bin
// (the trash on POSIX) where it will go; whatever is left of it is then removed.
void to_the_recycle_bin(const fs::path& old_userdata) {
    // The shell's delete has been seen to follow a link and empty the folder it names; a tree
    // with a link goes straight to the removal that never follows one.
    if (!holds_a_link(old_userdata)) {
        platform::shell_file_operation(platform::ShellOperation::Delete, old_userdata, {});
    }
}

// Where a restore puts what it restores. A link to a folder elsewhere (a synced save) stays
// the link it is: what lies behind it is replaced, by the same staged swap as a plain folder,
// with the record beside the folder the link names.
struct RestoreTargets {
    fs::path userdata;     // the folder `userdata` is, or names
    fs::path linked_save;  // the folder `userdata/save` names when it is a link; else empty
};

RestoreTargets restore_targets(const fs::path& userdata) {
    RestoreTargets t;
    const fs::path behind = platform::folder_link_target(userdata);
    t.userdata = behind.empty() ? userdata : behind;
    t.linked_save = platform::folder_link_target(join_path(t.userdata, "save"));
    return t;
}

// Stages the backup's copy and swaps it in. Where the save is a link, the save behind it is
// swapped first, then `userdata` around a new link to the same folder: each step leaves a whole
// folder, and nothing is swapped unless both copies are made (a system that cannot make the
// link again refuses with nothing changed).
// Empty when the copies could not be staged (nothing changed); *link_not_made then says
// whether the link was what could not be made.
std::optional<SaveWriteSet::Commit> swap_in_backup(const fs::path& backup, const RestoreTargets& t,
                                                   bool* link_not_made) {
    SaveWriteSet writes(t.userdata.parent_path());
    writes.set_disposal(to_the_recycle_bin);
    fs::path fresh = writes.stage_folder(t.userdata);
    if (fresh.empty() || !copy_folder_contents(backup, fresh)) return std::nullopt;
    if (t.linked_save.empty()) {
        save_write_step();
        return writes.commit();
    }
    SaveWriteSet save_writes(t.linked_save.parent_path());
    save_writes.set_disposal(to_the_recycle_bin);
    fs::path fresh_save = save_writes.stage_folder(t.linked_save);
    const fs::path backup_save = join_path(backup, "save");
    const fs::path copied_save = join_path(fresh, "save");
    const bool save_copied = !fresh_save.empty() && (platform::entry_info(backup_save).kind !=
                                                         platform::EntryKind::Folder ||
                                                     copy_folder_contents(backup_save, fresh_save));
    if (!save_copied || !platform::remove_tree(copied_save)) return std::nullopt;
    if (!platform::copy_link(join_path(t.userdata, "save"), copied_save)) {
        *link_not_made = true;
        return std::nullopt;
    }
    save_write_step();
    SaveWriteSet::Commit save = save_writes.commit();
    if (save != SaveWriteSet::Commit::Done) return save;
    // A cut from here on leaves the save restored and the rest not: the next start says so.
    note_linked_swap(SaveChange::Restore, t.linked_save.parent_path(), true);
    SaveWriteSet::Commit rest = writes.commit();
    return rest == SaveWriteSet::Commit::NotWritten ? SaveWriteSet::Commit::Unfinished : rest;
}

// The swap with the note that lets a start after a crash find a record beside a linked folder.
std::optional<SaveWriteSet::Commit> swap_in_noted(const fs::path& backup, const RestoreTargets& t,
                                                  bool* link_not_made) {
    const fs::path& behind = t.linked_save.empty() ? t.userdata : t.linked_save;
    const bool linked = !t.linked_save.empty() || t.userdata != paths().userdata_dir;
    if (linked && !note_linked_swap(SaveChange::Restore, behind.parent_path())) return std::nullopt;
    std::optional<SaveWriteSet::Commit> swapped = swap_in_backup(backup, t, link_not_made);
    if (linked && swapped != SaveWriteSet::Commit::Unfinished) forget_linked_swap();
    return swapped;
}

// The save may have changed: the facts are read again.
Outcome ended(std::string line, bool ok) {
    return Outcome::said_and_refreshed(std::move(line), ok);
}

Outcome restore_work(const fs::path& backup) {
    const PathSet& p = paths();
    InstallationLock lock;
    if (!lock.held()) return ended(lock.refusal(), false);
    if (settle_player_data().found == SettleFound::Stuck) return ended(kSaveUnsettled, false);
    // What the launcher did not make, standing where a record goes, would stop the swap.
    const RestoreTargets targets = restore_targets(p.userdata_dir);
    for (const fs::path& swapped_in : {targets.userdata, targets.linked_save}) {
        std::string in_way = swapped_in.empty() ? "" : record_place_taken(swapped_in.parent_path());
        if (!in_way.empty()) return ended("Nothing was restored: " + in_way, false);
    }
    bool ok = false;
    std::string failure = kRestoreFailed;
    // A backup that has gone since the list was read would leave an empty `userdata` behind.
    if (platform::is_directory(backup)) {
        bool had_userdata = platform::is_directory(p.userdata_dir);
        const fs::path sources[] = {p.userdata_dir, backup};
        begin_save_progress(had_userdata ? std::span(sources) : std::span(sources).subspan(1));
        bool backed_up = !had_userdata || make_backup("before_restore");
        // No backup holds the current save then, and it is still in place: say that.
        if (!backed_up) failure = kNotBackedUp;
        if (backed_up) {
            // The backup's copy is made whole and flushed beside `userdata`, then swapped in
            // under a record: a crash or a failure leaves the old `userdata` or the new one.
            bool link_not_made = false;
            std::optional<SaveWriteSet::Commit> swapped =
                swap_in_noted(backup, targets, &link_not_made);
            if (link_not_made) failure = kRestoreLinkNotMade;
            switch (swapped.value_or(SaveWriteSet::Commit::NotWritten)) {
                case SaveWriteSet::Commit::Done:
                    ok = true;
                    break;
                case SaveWriteSet::Commit::NotWritten:
                    // Moving the old one aside is what fails when it cannot go whole (a mount
                    // point, a file held open): it is then as it was.
                    if (swapped && had_userdata) failure = kRestoreNotCleared;
                    break;
                case SaveWriteSet::Commit::Unfinished:
                    failure = kRestoreUnfinished;
                    break;
            }
        }
    }
    return ended(ok ? "Save restored. Your previous save is in the backups." : failure, ok);
}

}  // namespace

SavePlan prepare_restore(LauncherState& state, const fs::path& backup) {
    // The running game would write its files over the restored save.
    if (state.game_process.running() || platform::game_running_anywhere())
        return {{}, Outcome::said_and_refreshed(kGameRuns, false)};
    return {SaveJob([backup] { return restore_work(backup); }), {}};
}

Outcome restore_backup(LauncherState& state, const fs::path& backup) {
    SavePlan plan = prepare_restore(state, backup);
    return plan.job ? plan.job() : plan.refused;
}
