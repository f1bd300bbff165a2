// What the save work's copies have done, of how much: counted on the copying thread (each file
// the platform's copy makes, and what the shell's copy carried), read by the window on another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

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
