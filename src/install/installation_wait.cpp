/*
 * Probes the installation lock without waiting and, when it is busy, parks the action in the
 * single slot state.installation_wait. The frame step later empties that slot by running the
 * action, refusing it or dropping it after a page change. A non-empty action is what marks a wait
 * as pending.
 */
#include "install/installation_wait.h"

#include <SDL3/SDL_timer.h>

#include <utility>

#include "base/installation_lock.h"
#include "base/state.h"

namespace {

Outcome default_refusal(LauncherState&, const std::string& refusal) {
    return Outcome::said(refusal, false);
}

}  // namespace

std::optional<Outcome> wait_if_installation_busy(LauncherState& state, InstallationAction action,
                                                 InstallationRefusal refuse) {
    InstallationLock lock(0);
    if (lock.held() || lock.result() != platform::LockResult::Busy) return std::nullopt;
    // This launcher's own save work holds it: refused at once with the work's line.
    if (lock.held_by_own_work()) {
        return refuse ? refuse(state, lock.refusal()) : default_refusal(state, lock.refusal());
    }
    state.installation_wait.action = std::move(action);
    // Never left empty, so the frame step can call it unchecked.
    state.installation_wait.refuse = refuse ? std::move(refuse) : default_refusal;
    state.installation_wait.since_ms = SDL_GetTicks();
    state.installation_wait.page = state.page;
    return Outcome::said(kWaitingForInstallation, true);
}

Outcome run_when_installation_free(LauncherState& state, InstallationAction action,
                                   InstallationRefusal refuse) {
    InstallationLock lock(0);
    // The action is copied, not moved, because it is still needed below when the lock is free.
    if (std::optional<Outcome> waiting =
            wait_if_installation_busy(state, action, std::move(refuse)))
        return *waiting;
    forget_installation_wait(state);
    return action(state);
}

Outcome step_installation_wait(LauncherState& state, uint64_t now_ms) {
    auto& wait = state.installation_wait;
    if (!wait.action) return {};
    // The player went elsewhere: what was asked on that page is no longer asked.
    if (state.page != wait.page) {
        forget_installation_wait(state);
        return {};
    }
    InstallationLock lock(0);
    if (lock.held() || lock.result() != platform::LockResult::Busy) {
        // Moved out and the slot cleared before the call, so a new wait that the action starts is
        // not erased afterwards.
        InstallationAction action = std::move(wait.action);
        forget_installation_wait(state);
        // The waiting line goes (status_ok stays), and what the action leaves follows.
        Outcome outcome;
        if (state.status_text == kWaitingForInstallation) outcome.line = "";
        return outcome.then(action(state));
    }
    // Both times are SDL_GetTicks milliseconds; an earlier now_ms would wrap the unsigned
    // difference and refuse at once.
    if (now_ms - wait.since_ms < kInstallationLockWaitMs) return {};
    // Taken out first, since wait refers to the slot that the next line clears.
    InstallationRefusal refuse = std::move(wait.refuse);
    forget_installation_wait(state);
    return refuse(state, lock.refusal());
}

bool waiting_for_installation(const LauncherState& state) {
    return static_cast<bool>(state.installation_wait.action);
}

void forget_installation_wait(LauncherState& state) {
    state.installation_wait = {};
}
