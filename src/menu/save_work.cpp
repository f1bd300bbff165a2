#include "menu/save_work.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "menu/status_block.h"
#include "menu/status_line.h"
#include "shell/state.h"

namespace {

// What runs, as the lines name it.
const char* work_noun(SaveWorkKind kind) {
    switch (kind) {
        case SaveWorkKind::Backup:
            return "backup";
        case SaveWorkKind::Restore:
            return "restore";
        case SaveWorkKind::SaveImport:
            return "save import";
        case SaveWorkKind::PimletImport:
            return "Pimlet import";
    }
    return "backup";
}

const char* work_doing(SaveWorkKind kind) {
    switch (kind) {
        case SaveWorkKind::Backup:
            return "Backing up the save";
        case SaveWorkKind::Restore:
            return "Restoring the backup";
        case SaveWorkKind::SaveImport:
            return "Importing the save";
        case SaveWorkKind::PimletImport:
            return "Backing up the save for the Pimlet";
    }
    return "Backing up the save";
}

SaveWorker* running_worker(const LauncherState& state) {
    return state.save_worker && state.save_worker->busy() ? state.save_worker.get() : nullptr;
}

// "12.5 MB" / "1.2 GB": enough to see it move.
std::string size_text(uint64_t bytes) {
    char text[32];
    if (bytes >= 1000ull * 1000 * 1000) {
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    }
    return text;
}

}  // namespace

SaveWorker::~SaveWorker() {
    if (thread_.joinable()) thread_.join();
}

bool SaveWorker::start(SaveWorkKind kind, SaveJob job) {
    if (thread_.joinable()) return false;
    kind_ = kind;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outcome_.reset();
        ended_flag_ = false;
    }
    thread_ = std::thread([this, job = std::move(job)] {
        SaveOutcome outcome = job();
        std::lock_guard<std::mutex> lock(mutex_);
        outcome_ = std::move(outcome);
        ended_flag_ = true;
        ended_.notify_all();
    });
    return true;
}

std::optional<SaveOutcome> SaveWorker::take_outcome() {
    if (!thread_.joinable()) return std::nullopt;
    std::optional<SaveOutcome> outcome;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!outcome_) return std::nullopt;
        outcome = std::exchange(outcome_, std::nullopt);
    }
    thread_.join();
    return outcome;
}

bool SaveWorker::wait_for_end(unsigned ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended_flag_; });
}

void use_save_worker(LauncherState& state) {
    if (!state.save_worker) state.save_worker = std::make_shared<SaveWorker>();
}

bool refuse_while_save_work_runs(LauncherState& state) {
    const SaveWorker* worker = running_worker(state);
    if (!worker) return false;
    set_status(state,
               std::string("Wait for the ") + work_noun(worker->kind()) +
                   " to finish: nothing else can change the save while it runs.",
               false);
    return true;
}

void run_save_job(LauncherState& state, SaveWorkKind kind, SaveJob job) {
    if (state.save_worker && state.save_worker->start(kind, job)) {
        clear_status(state);
        return;
    }
    apply_save_outcome(state, job());
}

void step_save_work(LauncherState& state) {
    SaveWorker* worker = state.save_worker.get();
    if (!worker || !worker->busy()) return;
    if (state.quit_requested) {
        // A close in the middle of a copy would leave a half-made backup or save behind.
        state.quit_requested = false;
        worker->close_waiting = true;
    }
    std::optional<SaveOutcome> outcome = worker->take_outcome();
    if (!outcome) return;
    apply_save_outcome(state, *outcome);
    if (std::exchange(worker->close_waiting, false)) state.quit_requested = true;
}

std::optional<StatusBlockContent> save_work_status(const LauncherState& state) {
    const SaveWorker* worker = running_worker(state);
    if (!worker) return std::nullopt;
    const SaveProgress p = save_progress();
    StatusBlockContent c;
    const std::string counts = std::to_string(p.files_done) + " of " +
                               std::to_string(p.files_total) + " files, " +
                               size_text(p.bytes_done) + " of " + size_text(p.bytes_total);
    c.headline = std::string(work_doing(worker->kind())) + ": " + counts;
    c.headline_keep = counts.size();
    c.colour = kGood;
    c.icon = StatusIcon::Spinner;
    c.bar = true;
    c.fraction =
        p.bytes_total > 0   ? static_cast<double>(p.bytes_done) / static_cast<double>(p.bytes_total)
        : p.files_total > 0 ? static_cast<double>(p.files_done) / static_cast<double>(p.files_total)
                            : 0;
    c.subline = worker->close_waiting
                    ? std::string("The launcher closes when the ") + work_noun(worker->kind()) +
                          " is done: the save is never left half-copied."
                    : std::string("Nothing else can change the save until the ") +
                          work_noun(worker->kind()) + " is done.";
    if (worker->close_waiting) c.colour = kProblem;
    return c;
}
