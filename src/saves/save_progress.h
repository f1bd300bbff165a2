// What long work on the save reports while it runs (files and bytes copied, of how many), read
// by the window on another thread, and the job that hands back an outcome when it ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "base/outcome.h"

struct SaveProgress {
    uint64_t files_done = 0;
    uint64_t files_total = 0;
    uint64_t bytes_done = 0;
    uint64_t bytes_total = 0;
};

// Counts what the copies below the given folders will carry (a link to a folder elsewhere, as
// a synced save is, counts with what it names) and starts the count of what is done at zero.
void begin_save_progress(std::span<const std::filesystem::path> sources);
// Where the work is; safe from any thread. Done never passes the total.
SaveProgress save_progress();

// Called on the copying thread after each file the save work copies; tests hold a copy there
// to see what goes on meanwhile. Empty: none.
void set_save_copy_seam(std::function<void()> seam);

// The work itself: files only, no launcher state, so it may run on a worker. It ends with what
// the window shows once it is over: the status line, and what must be read again.
using SaveJob = std::function<Outcome()>;

// A change of the save made ready on the main thread: the job, or what a refusal shows.
struct SavePlan {
    SaveJob job;  // empty when refused
    Outcome refused;
};
