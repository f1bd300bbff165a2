// Window actions that need the installation lock wait for another launcher without stopping
// the frame loop: the action is tried at once with no wait; while another launcher holds the
// lock, it is tried again each frame (the status line says what it waits for) until
// kInstallationLockWaitMs have passed, and then refused with the lock's own line. The action
// runs while a lock is held for it, so the locks it takes itself never wait. Each call returns
// what the menu then shows (the waiting line, the action's outcome, the refusal).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/outcome.h"

struct LauncherState;

using InstallationAction = std::function<Outcome(LauncherState&)>;
// What a refused action says: by default the refusal is the status line.
using InstallationRefusal = std::function<Outcome(LauncherState&, const std::string& refusal)>;

inline constexpr char kWaitingForInstallation[] =
    "Another launcher is changing this installation: waiting for it to finish...";

// Runs the action now when the lock is free (or cannot be had for another reason than another
// launcher: the action then says so itself), else makes it wait. A newer action replaces a
// waiting one.
Outcome run_when_installation_free(LauncherState& state, InstallationAction action,
                                   InstallationRefusal refuse = {});
// The same for a caller that goes on by itself: the waiting line when the action was made to
// wait (the caller stops), none when the installation is free now (the caller goes on).
std::optional<Outcome> wait_if_installation_busy(LauncherState& state, InstallationAction action,
                                                 InstallationRefusal refuse = {});
// The frame loop's step: the waiting action runs, waits on, or is refused.
Outcome step_installation_wait(LauncherState& state, uint64_t now_ms);
// An action waits for the lock.
bool waiting_for_installation(const LauncherState& state);
// Forgets a waiting action (a page change).
void forget_installation_wait(LauncherState& state);
