/*
 * Keeps four process-wide counters, files and bytes, done and expected, for the copies of a save
 * operation. begin_save_progress walks the sources for the totals and installs count_copied as the
 * platform's hook, which then adds each copied file; count_tree_copied makes up for trees copied
 * some other way. The done counts are zeroed after that walk, so begin_save_progress has to run
 * before the copying it measures.
 */
#include "saves/copy_count.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/tree.h"

namespace fs = std::filesystem;

namespace {

std::atomic<uint64_t> g_files_done{0};
std::atomic<uint64_t> g_files_total{0};
std::atomic<uint64_t> g_bytes_done{0};
std::atomic<uint64_t> g_bytes_total{0};

std::mutex g_seam_mutex;
std::function<void()> g_seam;

void count_copied(uint64_t bytes) {
    g_files_done.fetch_add(1, std::memory_order_relaxed);
    g_bytes_done.fetch_add(bytes, std::memory_order_relaxed);
    // The seam is copied under the lock and called after its release, so a seam that blocks does
    // not hold up set_save_copy_seam, and one that calls it does not deadlock.
    std::function<void()> seam;
    {
        std::lock_guard<std::mutex> lock(g_seam_mutex);
        seam = g_seam;
    }
    if (seam) seam();
}

void count_below(const fs::path& folder, int depth, uint64_t& files, uint64_t& bytes) {
    if (depth > 64) return;
    for (const fs::path& name : platform::list_folder(folder).value_or(std::vector<fs::path>{})) {
        const fs::path full = folder / name;
        const platform::EntryInfo entry = platform::entry_info(full);
        if (entry.kind == platform::EntryKind::Folder) {
            count_below(full, depth + 1, files, bytes);
        } else if (entry.kind == platform::EntryKind::File) {
            ++files;
            bytes += entry.size;
        } else if (entry.kind == platform::EntryKind::Link && depth == 0 &&
                   platform::path_to_utf8(name) == "save") {
            // `userdata/save` is copied through (a synced save); every other link is copied
            // as a link, or not at all.
            const fs::path behind = platform::folder_link_target(full);
            // Going on at depth + 1 means a `save` link inside the linked folder is not followed
            // in turn.
            if (!behind.empty()) count_below(behind, depth + 1, files, bytes);
        }
    }
}

}  // namespace

void begin_save_progress(std::span<const fs::path> sources) {
    platform::set_file_copied_hook(count_copied);
    uint64_t files = 0;
    uint64_t bytes = 0;
    for (const fs::path& source : sources) {
        const fs::path behind = platform::folder_link_target(source);
        count_below(behind.empty() ? source : behind, 0, files, bytes);
    }
    g_files_done = 0;
    g_bytes_done = 0;
    g_files_total = files;
    g_bytes_total = bytes;
}

SaveProgress save_progress() {
    SaveProgress p;
    p.files_total = g_files_total.load(std::memory_order_relaxed);
    p.bytes_total = g_bytes_total.load(std::memory_order_relaxed);
    // A copy the check repeats (the fallback after a refused system copy) counts twice.
    p.files_done = std::min(g_files_done.load(std::memory_order_relaxed), p.files_total);
    p.bytes_done = std::min(g_bytes_done.load(std::memory_order_relaxed), p.bytes_total);
    return p;
}

SaveProgress counted_save_progress() {
    SaveProgress p;
    p.files_total = g_files_total.load(std::memory_order_relaxed);
    p.bytes_total = g_bytes_total.load(std::memory_order_relaxed);
    // Not clamped: with a total of 10 and 12 files done, clamped readings would hide the last two
    // from count_tree_copied's subtraction.
    p.files_done = g_files_done.load(std::memory_order_relaxed);
    p.bytes_done = g_bytes_done.load(std::memory_order_relaxed);
    return p;
}

void count_tree_copied(const fs::path& source, const SaveProgress& before) {
    uint64_t files = 0;
    uint64_t bytes = 0;
    count_below(source, 0, files, bytes);
    const SaveProgress now = counted_save_progress();
    // The count must not have been restarted since `before` was taken, or these unsigned
    // differences wrap. With 5 files in the tree, 3 done before and 5 now, 2 were counted on the
    // way and 3 are added, giving 8.
    const uint64_t own_files = now.files_done - before.files_done;
    const uint64_t own_bytes = now.bytes_done - before.bytes_done;
    if (files > own_files) g_files_done.fetch_add(files - own_files, std::memory_order_relaxed);
    if (bytes > own_bytes) g_bytes_done.fetch_add(bytes - own_bytes, std::memory_order_relaxed);
}

void set_save_copy_seam(std::function<void()> seam) {
    // Installed here too, so the seam is reached even when begin_save_progress has not run.
    platform::set_file_copied_hook(count_copied);
    std::lock_guard<std::mutex> lock(g_seam_mutex);
    g_seam = std::move(seam);
}
