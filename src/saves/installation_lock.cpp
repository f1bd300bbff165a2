#include "saves/installation_lock.h"

#include "platform/error.h"
#include "platform/fs.h"
#include "shell/paths.h"

namespace {

platform::FileLock g_lock;
int g_holders = 0;

}  // namespace

InstallationLock::InstallationLock(uint32_t wait_ms) {
    if (g_holders == 0) {
        // The build folder holds the launcher's own folder; one that is gone (removed while the
        // window is up) is not made again here, with nothing in it.
        result_ = g_lock.acquire(join_path(paths().build_dir, kInstallationLockName), wait_ms);
        if (result_ != platform::LockResult::Held) {
            failure_ = platform::last_failure().code;
            return;
        }
    } else {
        result_ = platform::LockResult::Held;
    }
    ++g_holders;
    counted_ = true;
}

InstallationLock::~InstallationLock() {
    if (!counted_) return;
    if (--g_holders == 0) g_lock.release();
}

std::string InstallationLock::refusal() const {
    if (result_ == platform::LockResult::Busy) return kInstallationBusy;
    if (!platform::is_directory(paths().build_dir)) return kInstallationMissing;
    // Windows refuses a folder in the lock file's place as it refuses a read-only one.
    const std::filesystem::path file = join_path(paths().build_dir, kInstallationLockName);
    if (platform::exists(file) && !platform::is_file(file)) return kInstallationLockFailed;
    if (platform::is_read_only_error(failure_)) return kInstallationReadOnly;
    return kInstallationLockFailed;
}
