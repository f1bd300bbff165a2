#include "saves/restore.h"

#include <string>

#include "menu/refresh.h"
#include "menu/status_line.h"
#include "platform/fs.h"
#include "platform/game_process.h"
#include "platform/shell.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/installation_lock.h"
#include "saves/save_writes.h"
#include "shell/paths.h"
#include "shell/state.h"

namespace fs = std::filesystem;

namespace {

const char kGameRuns[] = "Close the game before restoring a save.";
const char kNotBackedUp[] = "The save could not be backed up: nothing was changed.";
const char kRestoreFailed[] = "The restore failed: your previous save is in the backups.";
const char kRestoreNotCleared[] =
    "The restore failed: the current save could not be removed. It is in the backups.";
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

}  // namespace

void restore_backup(LauncherState& state, const fs::path& backup) {
    const PathSet& p = paths();
    // The running game would write its files over the restored save.
    if (state.game_process.running() || platform::game_running_anywhere()) {
        set_status(state, kGameRuns, false);
        refresh_state(state);
        return;
    }
    InstallationLock lock;
    if (!lock.held()) {
        set_status(state, lock.refusal(), false);
        refresh_state(state);
        return;
    }
    if (settle_player_data().found == SettleFound::Stuck) {
        set_status(state, kSaveUnsettled, false);
        refresh_state(state);
        return;
    }
    bool ok = false;
    std::string failure = kRestoreFailed;
    // A backup that has gone since the list was read would leave an empty `userdata` behind.
    if (platform::is_directory(backup)) {
        bool had_userdata = platform::is_directory(p.userdata_dir);
        bool backed_up = !had_userdata || make_backup("before_restore");
        // No backup holds the current save then, and it is still in place: say that.
        if (!backed_up) failure = kNotBackedUp;
        if (backed_up) {
            // The backup's copy is made whole and flushed beside `userdata`, then swapped in
            // under a record: a crash or a failure leaves the old `userdata` or the new one.
            SaveWriteSet writes(p.build_dir);
            writes.set_disposal(to_the_recycle_bin);
            fs::path fresh = writes.stage_folder(p.userdata_dir);
            if (!fresh.empty() && copy_folder_contents(backup, fresh)) {
                save_write_step();
                switch (writes.commit()) {
                    case SaveWriteSet::Commit::Done:
                        ok = true;
                        break;
                    case SaveWriteSet::Commit::NotWritten:
                        // Moving the old one aside is what fails when it cannot go whole (a
                        // mount point, a file held open): it is then as it was.
                        if (had_userdata) failure = kRestoreNotCleared;
                        break;
                    case SaveWriteSet::Commit::Unfinished:
                        failure = kRestoreUnfinished;
                        break;
                }
            }
        }
    }
    set_status(state, ok ? "Save restored. Your previous save is in the backups." : failure, ok);
    refresh_state(state);
}
