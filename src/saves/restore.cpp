#include "saves/restore.h"

#include <string>

#include "menu/refresh.h"
#include "platform/fs.h"
#include "platform/shell.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/installation_lock.h"
#include "shell/paths.h"
#include "shell/state.h"

namespace fs = std::filesystem;

namespace {

const char kNotBackedUp[] = "The save could not be backed up: nothing was changed.";
const char kRestoreFailed[] = "The restore failed: your previous save is in the backups.";
const char kRestoreNotCleared[] =
    "The restore failed: the current save could not be removed. It is in the backups.";

}  // namespace

void restore_backup(LauncherState& state, const fs::path& backup) {
    const PathSet& p = paths();
    InstallationLock lock;
    if (!lock.held()) {
        state.status_ok = false;
        state.status_text = lock.refusal();
        refresh_state(state);
        return;
    }
    settle_player_data();
    bool ok = false;
    std::string failure = kRestoreFailed;
    // A backup that has gone since the list was read would leave an empty `userdata` behind.
    if (platform::is_directory(backup)) {
        bool had_userdata = platform::is_directory(p.userdata_dir);
        bool backed_up = !had_userdata || make_backup("before_restore");
        // No backup holds the current save then, and it is still in place: say that.
        if (!backed_up) failure = kNotBackedUp;
        if (backed_up) {
            bool cleared = true;
            if (had_userdata) {
                // The shell's delete has been seen to follow a link and empty the folder it
                // names; a tree with a link goes straight to the removal that never follows one.
                if (!holds_a_link(p.userdata_dir)) {
                    platform::shell_file_operation(platform::ShellOperation::Delete, p.userdata_dir,
                                                   {});
                }
                // The current save is in the backup just made and checked: where the Recycle
                // Bin will not take it, it goes for good rather than stay and mix with the
                // restored one.
                if (platform::entry_info(p.userdata_dir).kind != platform::EntryKind::Missing) {
                    cleared = platform::remove_tree(p.userdata_dir);
                }
            }
            if (cleared) {
                ok = copy_folder_contents(backup, p.userdata_dir);
            } else {
                failure = kRestoreNotCleared;
            }
        }
    }
    state.status_ok = ok;
    state.status_text = ok ? "Save restored. Your previous save is in the backups." : failure;
    refresh_state(state);
}
