// Long work on the save (a backup, a restore, a save or avatar import) on a worker thread while
// the window goes on drawing: one at a time; the frame shows its progress; the outcome is put
// in the state on the main thread when it ends; a close request waits for it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "saves/save_progress.h"

struct LauncherState;

enum class SaveWorkKind { Backup, Restore, SaveImport, PimletImport };

class SaveWorker {
  public:
    SaveWorker() = default;
    ~SaveWorker();  // waits for a job that still runs: it is never cut off half-way
    SaveWorker(const SaveWorker&) = delete;
    SaveWorker& operator=(const SaveWorker&) = delete;

    // Main thread. The job runs on a thread of its own; false when one runs already.
    bool start(SaveWorkKind kind, SaveJob job);
    // Main thread: a job started and not yet taken.
    bool busy() const { return thread_.joinable(); }
    SaveWorkKind kind() const { return kind_; }
    // Main thread: the outcome of a job that has ended (the thread is joined), once.
    std::optional<Outcome> take_outcome();
    // Waits for the job's end, at most `ms` milliseconds; true when none runs any more.
    bool wait_for_end(unsigned ms);

    bool close_waiting = false;  // the window was asked to close: it does once this ends

  private:
    std::thread thread_;
    SaveWorkKind kind_ = SaveWorkKind::Backup;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::optional<Outcome> outcome_;  // under mutex_
    bool ended_flag_ = true;          // under mutex_: no job runs
};

// Gives the window its worker: from then on the state's save work runs on it. Without one (a
// windowless run, a test of the actions alone) it runs in place.
void use_save_worker(LauncherState& state);

// The line saying what runs, when save work runs now; none when nothing runs.
std::optional<Outcome> save_work_refusal(const LauncherState& state);
// True, with that line shown, when save work runs now: a row that would change the save asks
// this first and does nothing then.
bool refuse_while_save_work_runs(LauncherState& state);

// Runs the job on the worker (the line is cleared), or in place without one (its outcome).
// The caller applies what is returned.
Outcome run_save_job(LauncherState& state, SaveWorkKind kind, SaveJob job);
// The same for a prepared change: its job, or its refusal.
Outcome run_save_plan(LauncherState& state, SaveWorkKind kind, SavePlan plan);

// The frame's step (main thread): holds a close request while work runs (the line says the
// window closes when it is done), and applies the outcome once it has ended, closing then
// when that was asked.
void step_save_work(LauncherState& state);

// What runs, as the lines name it: "backup", ...; and as the progress line begins: "Backing up
// the save", ...
const char* save_work_noun(SaveWorkKind kind);
const char* save_work_doing(SaveWorkKind kind);
