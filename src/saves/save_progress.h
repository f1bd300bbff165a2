// What long work on the save reports while it runs (copy_count.h: files and bytes copied, of how
// many), read by the window on another thread, and the outcome it hands back when it ends.
#pragma once

#include <functional>
#include <string>

#include "saves/copy_count.h"

struct LauncherState;

// What a change of the save leaves for the window once it is over: the status line, and what
// must be read again.
struct SaveOutcome {
    enum class After { StatusOnly, RebuildRows, Refresh, RelistResidents };
    std::string text;
    bool ok = false;
    After after = After::Refresh;
};

// The work itself: files only, no launcher state, so it may run on a worker.
using SaveJob = std::function<SaveOutcome()>;

// Puts the outcome in the state (main thread): the line, then the re-reading it asks for.
void apply_save_outcome(LauncherState& state, const SaveOutcome& outcome);
