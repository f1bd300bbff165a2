// Long work on the save: the job that runs on a worker and hands back an outcome when it ends,
// and what it reports while it runs (copy_count.h: files and bytes copied, of how many), read
// by the window on another thread.
#pragma once

#include <functional>

#include "base/outcome.h"
#include "saves/copy_count.h"

// The work itself: files only, no launcher state, so it may run on a worker. It ends with what
// the window shows once it is over: the status line, and what must be read again.
using SaveJob = std::function<Outcome()>;

// A change of the save made ready on the main thread: the job, or what a refusal shows.
struct SavePlan {
    SaveJob job;  // empty when refused
    Outcome refused;
};
