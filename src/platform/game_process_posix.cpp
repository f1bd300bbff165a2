#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include "platform/error.h"
#include "platform/game_process.h"
#include "platform/posix_spawn.h"
#include "platform/process.h"

extern char** environ;

namespace platform {

bool start_game_process(const GameStart& start, ProcessRecord& record) {
    record = ProcessRecord{};
    int log = open(start.log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (log >= 0) {
        posix_spawn_file_actions_adddup2(&actions, log, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
    }
    // The game runs in the work folder, as on Windows; a missing folder fails the start.
    posix_spawn_file_actions_addchdir_np(&actions, start.work_dir.c_str());
    std::string program = start.program.native();
    std::string main_file = start.main_file.native();
    char* argv[] = {program.data(), main_file.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (log >= 0) close(log);
    if (rc != 0) return fail(FailureKind::System, static_cast<uint32_t>(rc));
    record = ProcessRecord(static_cast<uintptr_t>(pid), 0, static_cast<uint32_t>(pid), 0, true);
    return true;
}

std::optional<uint32_t> poll_game_exit(ProcessRecord& record) {
    if (!record.running()) return std::nullopt;
    int status = 0;
    pid_t pid = static_cast<pid_t>(record.process_handle());
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == 0) return std::nullopt;
    // A process that is not this one's child (a job's child is its watcher's) cannot be
    // reaped here: it runs for as long as it exists.
    if (got < 0 && errno == ECHILD && process_exists(static_cast<uint32_t>(pid)))
        return std::nullopt;
    // A game ended by a signal reports 128 + the signal, as shells do.
    const uint32_t code = got == pid ? exit_code_from_status(status) : 0;
    record = ProcessRecord{};
    return code;
}

}  // namespace platform
