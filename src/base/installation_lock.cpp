#include "base/installation_lock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "base/paths.h"
#include "platform/error.h"
#include "platform/fs.h"

namespace {

platform::FileLock g_lock;
std::mutex g_mutex;
std::condition_variable g_let_go;
int g_holders = 0;  // by g_owner; one while the file lock is being taken
std::thread::id g_owner;
std::string g_work_line;        // under g_mutex
std::thread::id g_work_thread;  // under g_mutex: the thread that runs the named work

}  // namespace

InstallationLock::InstallationLock(uint32_t wait_ms) {
    std::unique_lock<std::mutex> guard(g_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (g_holders > 0 && g_owner == self) {
        ++g_holders;
        result_ = platform::LockResult::Held;
        counted_ = true;
        return;
    }
    if (!g_let_go.wait_for(guard, std::chrono::milliseconds(wait_ms),
                           [] { return g_holders == 0; })) {
        result_ = platform::LockResult::Busy;
        // Held by another thread of this launcher: its own work, named when it runs.
        if (g_holders > 0 && g_owner == g_work_thread) work_line_ = g_work_line;
        return;
    }
    g_holders = 1;
    g_owner = self;
    guard.unlock();
    // The build folder holds the launcher's own folder; one that is gone (removed while the
    // window is up) is not made again here, with nothing in it.
    result_ = g_lock.acquire(join_path(paths().build_dir, kInstallationLockName), wait_ms);
    if (result_ == platform::LockResult::Held) {
        counted_ = true;
        return;
    }
    failure_ = platform::last_failure().code;
    guard.lock();
    g_holders = 0;
    g_owner = {};
    g_let_go.notify_all();
}

InstallationLock::~InstallationLock() {
    if (!counted_) return;
    std::lock_guard<std::mutex> guard(g_mutex);
    if (--g_holders > 0) return;
    g_lock.release();
    g_owner = {};
    g_let_go.notify_all();
}

void name_installation_work(std::string line) {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_work_line = std::move(line);
    g_work_thread = g_work_line.empty() ? std::thread::id{} : std::this_thread::get_id();
}

std::string InstallationLock::refusal() const {
    if (result_ == platform::LockResult::Busy)
        return work_line_.empty() ? std::string(kInstallationBusy) : work_line_;
    if (!platform::is_directory(paths().build_dir)) return kInstallationMissing;
    // Windows refuses a folder in the lock file's place as it refuses a read-only one.
    const std::filesystem::path file = join_path(paths().build_dir, kInstallationLockName);
    if (platform::exists(file) && !platform::is_file(file)) return kInstallationLockFailed;
    if (platform::is_read_only_error(failure_)) return kInstallationReadOnly;
    return kInstallationLockFailed;
}
