// What long work on the save reports while it runs (files and bytes copied, of how many), read
// by the window on another thread, and the outcome it hands back when it ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

struct LauncherState;

struct SaveProgress {
    uint64_t files_done = 0;
    uint64_t files_total = 0;
    uint64_t bytes_done = 0;
    uint64_t bytes_total = 0;
};

// Counts what the copies below the given folders will carry (a source that is a link to a
// folder, and `save` directly in one, as a synced save is, count with what they name; other
// links are copied as links) and starts the count of what is done at zero.
void begin_save_progress(std::span<const std::filesystem::path> sources);
// Where the work is; safe from any thread. Done never passes the total.
SaveProgress save_progress();

// What the copies have counted since the start, past the total too.
SaveProgress counted_save_progress();

// A copy the launcher did not make file by file (the shell's, for what it cannot copy itself)
// of everything below `source`, begun when the count stood at `before`: its files and bytes
// count as copied, less what the launcher's own copies counted meanwhile, so the progress
// neither stops short of the total nor counts a file twice.
void count_tree_copied(const std::filesystem::path& source, const SaveProgress& before);

// Called on the copying thread after each file the save work copies; tests hold a copy there
// to see what goes on meanwhile. Empty: none.
void set_save_copy_seam(std::function<void()> seam);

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
