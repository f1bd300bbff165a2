/*
 * Postpones an action while the installation's lock is busy. The request is parked in
 * state.installation_wait, which holds one at a time and counts as pending while its action is
 * set. Each step tries the lock again until the action runs, the page changes or the time limit
 * passes.
 */
#include "menu/installation_wait.h"

#include <SDL3/SDL_timer.h>

#include <utility>

#include "menu/status_line.h"
#include "saves/installation_lock.h"
#include "shell/state.h"

namespace {

void default_refusal(LauncherState& state, const std::string& refusal) {
    set_status(state, refusal, false);
}

}  // namespace

bool wait_if_installation_busy(LauncherState& state, InstallationAction action,
                               InstallationRefusal refuse) {
    InstallationLock lock(0);
    // Only Busy starts a wait: a lock that fails in another way counts as free.
    if (lock.held() || lock.result() != platform::LockResult::Busy) return false;
    // This launcher's own save work holds it: refused at once with the work's line.
    if (lock.held_by_own_work()) {
        if (refuse) {
            refuse(state, lock.refusal());
        } else {
            default_refusal(state, lock.refusal());
        }
        return true;
    }
    state.installation_wait.action = std::move(action);
    state.installation_wait.refuse = refuse ? std::move(refuse) : default_refusal;
    state.installation_wait.since_ms = SDL_GetTicks();
    state.installation_wait.page = state.page;
    set_status(state, kWaitingForInstallation, true);
    return true;
}

void run_when_installation_free(LauncherState& state, InstallationAction action,
                                InstallationRefusal refuse) {
    InstallationLock lock(0);
    if (wait_if_installation_busy(state, action, std::move(refuse))) return;
    // An older parked request is dropped here, or it would still run later.
    forget_installation_wait(state);
    action(state);
}

void step_installation_wait(LauncherState& state, uint64_t now_ms) {
    auto& wait = state.installation_wait;
    if (!wait.action) return;
    // The player went elsewhere: what was asked on that page is no longer asked.
    if (state.page != wait.page) {
        forget_installation_wait(state);
        return;
    }
    InstallationLock lock(0);
    if (lock.held() || lock.result() != platform::LockResult::Busy) {
        // Taken out and the wait cleared before the call: an action that parks a new wait would
        // otherwise have it erased.
        InstallationAction action = std::move(wait.action);
        forget_installation_wait(state);
        if (state.status_text == kWaitingForInstallation) clear_status(state);
        action(state);
        return;
    }
    // now_ms must be on the SDL_GetTicks clock: the difference is unsigned, so a time before
    // since_ms would wrap and refuse at once.
    if (now_ms - wait.since_ms < kInstallationLockWaitMs) return;
    InstallationRefusal refuse = std::move(wait.refuse);
    forget_installation_wait(state);
    refuse(state, lock.refusal());
}

bool waiting_for_installation(const LauncherState& state) {
    return static_cast<bool>(state.installation_wait.action);
}

void forget_installation_wait(LauncherState& state) {
    state.installation_wait = {};
}
