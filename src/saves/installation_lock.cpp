#include "saves/installation_lock.h"

#include "platform/fs.h"
#include "shell/paths.h"

namespace {

platform::FileLock g_lock;
int g_holders = 0;

}  // namespace

InstallationLock::InstallationLock(uint32_t wait_ms) {
    if (g_holders == 0) {
        // The build folder holds the launcher's own folder, so it is there in any installation;
        // made here only for a tree that has no launcher in it yet.
        platform::create_directories(paths().build_dir);
        result_ = g_lock.acquire(join_path(paths().build_dir, kInstallationLockName), wait_ms);
        if (result_ != platform::LockResult::Held) return;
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
    return result_ == platform::LockResult::Busy ? kInstallationBusy : kInstallationLockFailed;
}
