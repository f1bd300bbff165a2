#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "platform/error.h"
#include "platform/posix_io.h"
#include "platform/posix_proc.h"
#include "platform/posix_spawn.h"
#include "platform/process.h"

namespace platform {

// [SECTION] The job: a watcher that is the installer child's parent and a subreaper
//
// A Windows job ends every process in it, however the launcher ends; a process group does not
// hold a process that moves to a group or session of its own (setsid, setpgid). So the
// installer child is started by a watcher process, a fork of the launcher that only waits: it is
// a child subreaper, so every descendant of the installer child whose parent ends becomes its
// child, whatever session or group it moved to. When the job ends (finish, terminate) or the
// launcher dies, even by SIGKILL (the lifeline pipe, whose writing end only the launcher holds,
// breaks), the watcher kills the child's group and every process below itself, again and again
// until none is left, then ends. It tells the launcher the child's pid and, when the child ends,
// its exit code through the status pipe. Between fork and its end the watcher makes only
// async-signal-safe calls: the launcher has other threads.

namespace {

struct Watcher {
    int lifeline = -1;  // writing end: a byte asks the watcher to end the job; closing it too
    int status = -1;    // reading end: the child's pid, then its exit code
    pid_t pid = -1;
    bool ended = false;  // the exit code has come (or the watcher is gone)
    uint32_t exit_code = 1;
};
std::mutex g_watchers_mutex;
std::map<pid_t, Watcher> g_watchers;  // by the installer child's pid

// The watcher's whole life, after fork. fd 0 is the lifeline, fd 1 the status pipe.
[[noreturn]] void run_watcher(pid_t child) {
    const pid_t self = ::getpid();
    bool child_reported = false;
    bool ending = false;
    for (;;) {
        int status = 0;
        pid_t reaped;
        while ((reaped = ::waitpid(-1, &status, WNOHANG)) > 0) {
            if (reaped == child && !child_reported) {
                uint32_t code = exit_code_from_status(status);
                write_all(1, &code, sizeof code);
                child_reported = true;
            }
        }
        const bool none_left = reaped < 0 && errno == ECHILD;
        if (ending) {
            if (none_left) ::_exit(0);
            ::kill(-child, SIGKILL);
            kill_children_of(self);
            struct timespec pause {
                0, 2'000'000
            };
            ::nanosleep(&pause, nullptr);
            continue;
        }
        pollfd lifeline{0, POLLIN, 0};
        int ready = ::poll(&lifeline, 1, 20);
        if (ready > 0) {
            char word = 0;
            ssize_t got = ::read(0, &word, 1);
            // A byte: the job ends. Nothing (the launcher is gone) or an error: the same.
            if (!(got < 0 && errno == EINTR)) ending = true;
        }
    }
}

}  // namespace

JobChild start_job_child(std::wstring_view command_line, const std::filesystem::path& working_dir) {
    // Everything the two forks need is made here, before either.
    std::vector<std::string> args = command_line_arguments(command_line);
    const std::string program = args.empty() ? std::string() : resolve_program(args[0]);
    if (program.empty()) {
        fail(FailureKind::System, ENOENT);
        return {};
    }
    std::vector<char*> argv = exec_argv(args);
    const std::string cwd = working_dir.empty() ? std::string() : working_dir.string();

    int output[2], report[2], life[2] = {-1, -1}, status[2] = {-1, -1};
    if (::pipe2(output, O_CLOEXEC) != 0) return {};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        fail_with_system_error();
        ::close(output[0]);
        ::close(output[1]);
        return {};
    }
    // The lifeline is a socket pair: a word sent to a watcher that has gone raises no SIGPIPE.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, life) != 0 ||
        ::pipe2(status, O_CLOEXEC) != 0) {
        fail_with_system_error();
        for (int fd : {output[0], output[1], report[0], report[1], life[0], life[1]})
            if (fd >= 0) ::close(fd);
        return {};
    }
    int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    pid_t watcher = ::fork();
    if (watcher == 0) {
        ::setpgid(0, 0);  // out of the launcher's group, so a kill of that group spares it
#ifdef __linux__
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
            ::sigaction(signal_number, &ignore, nullptr);
        ::close(life[1]);
        ::close(status[0]);
        ::close(output[0]);
        ::close(report[0]);
        const pid_t self = ::getpid();
        pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
#ifdef __linux__
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != self) ::_exit(127);
#endif
            if (null_in >= 0) ::dup2(null_in, 0);
            ::dup2(output[1], 1);
            ::dup2(output[1], 2);
#ifdef CLOSE_RANGE_CLOEXEC
            // Nothing of the launcher's goes along (see spawn_program).
            ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
#endif
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
                ::sigaction(signal_number, &fallback, nullptr);
            exec_or_report(program, argv, cwd, report[1]);
        }
        if (child > 0) ::setpgid(child, child);
        int32_t told = child > 0 ? child : -(child < 0 ? ECHILD : 0);
        write_all(status[1], &told, sizeof told);
        ::dup2(life[0], 0);
        ::dup2(status[1], 1);
        ::syscall(SYS_close_range, 2u, ~0u, 0u);
        if (child < 0) ::_exit(1);
        run_watcher(child);
    }
    for (int fd : {output[1], report[1], life[0], status[1], null_in})
        if (fd >= 0) ::close(fd);
    auto give_up = [&] {
        ::close(output[0]);
        ::close(report[0]);
        ::close(life[1]);
        ::close(status[0]);
        if (watcher > 0) {
            int ignored;
            while (::waitpid(watcher, &ignored, 0) < 0 && errno == EINTR) {
            }
        }
        return JobChild{};
    };
    if (watcher < 0) {
        fail_with_system_error();
        return give_up();
    }
    int32_t child = 0;
    if (!read_all(status[0], &child, sizeof child) || child <= 0) {
        fail(FailureKind::System, child < 0 ? static_cast<uint32_t>(-child) : ECHILD);
        return give_up();
    }
    if (exec_failed(report[0])) {
        ::close(output[0]);
        ::close(life[1]);  // the watcher reaps the child and ends
        ::close(status[0]);
        int ignored;
        while (::waitpid(watcher, &ignored, 0) < 0 && errno == EINTR) {
        }
        return {};
    }
    {
        std::lock_guard<std::mutex> lock(g_watchers_mutex);
        g_watchers[child] = Watcher{life[1], status[0], watcher};
    }
    JobChild job;
    job.process_ = static_cast<uintptr_t>(child);
    job.job_ = static_cast<uintptr_t>(child);
    job.output_ = PipeEnd(output[0]);
    job.process_id_ = static_cast<uint32_t>(child);
    return job;
}

namespace {

// Asks the watcher to end the job.
void tell_watcher(int lifeline) {
    const char word = 'x';
    while (::send(lifeline, &word, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

// Reads the exit code if it has come; true when the child has ended (or the watcher is gone).
// Called with the lock held.
bool poll_watcher(Watcher& w, int timeout_ms) {
    if (w.ended) return true;
    pollfd waiting{w.status, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    uint32_t code = 1;
    if (read_all(w.status, &code, sizeof code)) w.exit_code = code;
    w.ended = true;
    return true;
}

// Tells the watcher to end the job (everything below it), waits until it has, and forgets it.
// The exit code when the child had ended, else 259 (still running, as Windows says STILL_ACTIVE).
uint32_t end_watcher(pid_t child) {
    Watcher w;
    {
        std::lock_guard<std::mutex> lock(g_watchers_mutex);
        auto it = g_watchers.find(child);
        if (it == g_watchers.end()) return 1;
        w = it->second;
        g_watchers.erase(it);
    }
    const bool ended = poll_watcher(w, 0);
    tell_watcher(w.lifeline);
    ::close(w.lifeline);
    ::close(w.status);
    int status;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ended ? w.exit_code : 259;
}

}  // namespace

bool JobChild::has_ended() const {
    if (process_ == 0) return true;
    std::lock_guard<std::mutex> lock(g_watchers_mutex);
    auto it = g_watchers.find(static_cast<pid_t>(process_));
    return it == g_watchers.end() || poll_watcher(it->second, 0);
}

void JobChild::terminate() {
    const uintptr_t process = process_, job = job_;
    if (job != 0) {
        ::kill(-static_cast<pid_t>(job), SIGKILL);
    } else if (process != 0) {
        ::kill(static_cast<pid_t>(process), SIGKILL);
    }
    // What left the group goes too: the watcher kills everything below it.
    std::lock_guard<std::mutex> lock(g_watchers_mutex);
    auto it = g_watchers.find(static_cast<pid_t>(process));
    if (it != g_watchers.end()) tell_watcher(it->second.lifeline);
}

uint32_t JobChild::finish() {
    const uintptr_t process = std::exchange(process_, 0);
    job_ = 0;
    process_id_ = 0;
    output_.close();
    if (process == 0) return 1;
    return end_watcher(static_cast<pid_t>(process));
}

}  // namespace platform
