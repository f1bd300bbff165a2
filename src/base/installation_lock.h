// The installation-wide lock: every operation that changes `userdata`, the backups or the
// build (backup, restore, the imports, the journal clean-up, an install) holds it while it
// runs, so that two launchers never change one installation together.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/file_lock.h"

// How long a second operation waits for the first before it refuses.
inline constexpr uint32_t kInstallationLockWaitMs = 5000;

// The file in the build folder that carries the lock.
inline constexpr char kInstallationLockName[] = "launcher.lock";

inline constexpr char kInstallationBusy[] =
    "Another launcher is changing this installation: nothing was changed. Try again when it "
    "has finished.";
inline constexpr char kInstallationReadOnly[] =
    "The installation is read-only here (its build folder cannot be written): nothing was "
    "changed.";
inline constexpr char kInstallationMissing[] =
    "The installation's build folder is missing: nothing was changed.";
inline constexpr char kInstallationLockFailed[] =
    "The installation's lock file (launcher.lock in the build folder) cannot be opened: nothing "
    "was changed.";

// The line a refusal gives while the calling thread's long work (the save work's) holds the
// lock, in place of kInstallationBusy: another launcher it is not. Empty: the work is over.
void name_installation_work(std::string line);

// Holds the lock for its life. Holders nested in one thread share the one lock, so an
// operation may call another that takes it too; another thread of this launcher (the save
// work's) finds it taken, as another launcher would.
class InstallationLock {
  public:
    explicit InstallationLock(uint32_t wait_ms = kInstallationLockWaitMs);
    ~InstallationLock();
    InstallationLock(InstallationLock&& other) noexcept
        : result_(other.result_),
          failure_(other.failure_),
          counted_(other.counted_),
          work_line_(std::move(other.work_line_)) {
        other.counted_ = false;
    }
    InstallationLock& operator=(InstallationLock&&) = delete;
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;

    bool held() const { return counted_; }
    // Not held because this launcher's own named work holds it (a refusal says what to wait
    // for; waiting frame by frame for another launcher would not do).
    bool held_by_own_work() const { return !work_line_.empty(); }
    platform::LockResult result() const { return result_; }
    // The refusal line for a lock not held.
    std::string refusal() const;

  private:
    platform::LockResult result_ = platform::LockResult::Failed;
    uint32_t failure_ = 0;  // the system's reason when the lock file could not be opened
    bool counted_ = false;
    std::string work_line_;  // Busy because this launcher's named work holds it: its line
};
