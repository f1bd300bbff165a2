/*
 * Runs one save job at a time on a worker thread and brings its outcome back to the main thread.
 * run_save_job starts the job, the thread leaves the outcome under the mutex, and step_save_work
 * takes it, joins the thread and applies it. A joinable thread counts as busy, so a job that has
 * ended still blocks the next until its outcome is taken. Without a worker in the state the job
 * runs in place and its outcome goes straight to the caller.
 */
#include "menu/save_work.h"

#include <chrono>
#include <memory>
#include <utility>

#include "base/installation_lock.h"
#include "base/state.h"
#include "menu/outcome.h"

const char* save_work_noun(SaveWorkKind kind) {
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

const char* save_work_doing(SaveWorkKind kind) {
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

namespace {

std::string refusal_while(SaveWorkKind kind) {
    return std::string("Wait for the ") + save_work_noun(kind) +
           " to finish: nothing else can change the save while it runs.";
}

SaveWorker* running_worker(const LauncherState& state) {
    return state.save_worker && state.save_worker->busy() ? state.save_worker.get() : nullptr;
}

}  // namespace

SaveWorker::~SaveWorker() {
    if (thread_.joinable()) thread_.join();
}

bool SaveWorker::start(SaveWorkKind kind, SaveJob job) {
    // Also refuses while an ended job waits for take_outcome: assigning to a thread that is still
    // joinable would terminate the program.
    if (thread_.joinable()) return false;
    kind_ = kind;
    {
        // Reset before the new thread exists, so that wait_for_end cannot return at once on the
        // last job's flag.
        std::lock_guard<std::mutex> lock(mutex_);
        outcome_.reset();
        ended_flag_ = false;
    }
    thread_ = std::thread([this, kind, job = std::move(job)] {
        // What else asks for the installation meanwhile (an install) is told what it waits for.
        name_installation_work(refusal_while(kind));
        Outcome outcome = job();
        name_installation_work({});
        // Locked only after the job is done, so that take_outcome can look in on every frame
        // without waiting for the work.
        std::lock_guard<std::mutex> lock(mutex_);
        outcome_ = std::move(outcome);
        ended_flag_ = true;
        ended_.notify_all();
    });
    return true;
}

std::optional<Outcome> SaveWorker::take_outcome() {
    if (!thread_.joinable()) return std::nullopt;
    std::optional<Outcome> outcome;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!outcome_) return std::nullopt;
        outcome = std::exchange(outcome_, std::nullopt);
    }
    // Storing the outcome is the thread's last work, so this join is short. It also makes busy()
    // false and frees the worker for the next start.
    thread_.join();
    return outcome;
}

// True at once for a worker that never ran, since the flag starts true. A true answer does not
// free the worker: take_outcome still has to join the thread.
bool SaveWorker::wait_for_end(unsigned ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended_flag_; });
}

void use_save_worker(LauncherState& state) {
    if (!state.save_worker) state.save_worker = std::make_shared<SaveWorker>();
}

std::optional<Outcome> save_work_refusal(const LauncherState& state) {
    const SaveWorker* worker = running_worker(state);
    if (!worker) return std::nullopt;
    return Outcome::said(refusal_while(worker->kind()), false);
}

bool refuse_while_save_work_runs(LauncherState& state) {
    std::optional<Outcome> refusal = save_work_refusal(state);
    if (refusal) apply_outcome(state, *refusal);
    return refusal.has_value();
}

Outcome run_save_job(LauncherState& state, SaveWorkKind kind, SaveJob job) {
    // Nothing counted yet: the last job's figures are not this one's.
    begin_save_progress({});
    if (state.save_worker && state.save_worker->start(kind, job)) {
        Outcome started;
        started.line = "";  // status_ok stays
        return started;
    }
    return job();
}

Outcome run_save_plan(LauncherState& state, SaveWorkKind kind, SavePlan plan) {
    // A plan without a job was turned down while it was prepared: only its refusal goes back.
    if (plan.job) return run_save_job(state, kind, std::move(plan.job));
    return plan.refused;
}

void step_save_work(LauncherState& state) {
    SaveWorker* worker = state.save_worker.get();
    if (!worker || !worker->busy()) return;
    if (state.quit_requested) {
        // A close in the middle of a copy would leave a half-made backup or save behind.
        state.quit_requested = false;
        worker->close_waiting = true;
    }
    std::optional<Outcome> outcome = worker->take_outcome();
    if (!outcome) return;
    apply_outcome(state, *outcome);
    // The exchange clears the wish as it passes it on; left set, it would close the window after a
    // later job too.
    if (std::exchange(worker->close_waiting, false)) state.quit_requested = true;
}
