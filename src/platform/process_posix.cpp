#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/error.h"
#include "platform/posix_io.h"
#include "platform/posix_spawn.h"
#include "platform/process.h"
#include "platform/text.h"

extern char** environ;

namespace platform {

// [SECTION] fork and exec

// The executable the Windows loader would take for the first argument: a name with a slash is
// taken as it is (from our own current folder), a bare name is looked for on the PATH.
std::string resolve_program(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) {
        if (name.front() == '/') return name;
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        return ec ? name : (cwd / name).string();
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

pid_t spawn_program(std::vector<std::string> args, const SpawnOptions& options) {
    const std::string program = args.empty() ? std::string() : resolve_program(args[0]);
    if (program.empty()) {
        fail(FailureKind::System, ENOENT);
        return -1;
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string& cwd = options.working_dir;
    const bool quiet = options.quiet || options.detached;

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        fail_with_system_error();
        return -1;
    }
    int null_in = -1;
    int null_out = -1;
    if (options.output >= 0 || quiet) null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (quiet) null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (options.detached) {
            // The program runs in a grandchild; this child ends at once, so nobody waits for
            // the program and it is nobody's child but init's.
            ::setsid();
            pid_t grandchild = ::fork();
            if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        }
        int error = 0;
        if (options.own_group) ::setpgid(0, 0);
#ifdef __linux__
        // Fires when the thread that forked ends; the launcher starts its children on the main
        // thread, so this is the launcher's end.
        if (options.die_with_parent) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
        }
#endif
        if (null_in >= 0) ::dup2(null_in, 0);
        if (options.output >= 0) {
            ::dup2(options.output, 1);
            ::dup2(options.output, 2);
        }
        if (null_out >= 0) {
            ::dup2(null_out, 1);
            ::dup2(null_out, 2);
        }
#ifdef CLOSE_RANGE_CLOEXEC
        // Descriptors some library opened without close-on-exec stay with us, as a Windows
        // child gets only inheritable handles; and none of the launcher's files or pipes go
        // along (an installer pipe held open by a file manager would keep that child's output
        // from ever ending).
        ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
#endif
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
            error = errno;
        } else {
            ::execve(program.c_str(), argv.data(), environ);
            error = errno;
        }
        write_all(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    if (null_in >= 0) ::close(null_in);
    if (null_out >= 0) ::close(null_out);
    if (pid < 0) {
        fail_with_system_error();
        ::close(report[0]);
        return -1;
    }
    // Also from this side, so the group exists before anyone signals it.
    if (options.own_group && !options.detached) ::setpgid(pid, pid);

    int status = 0;
    if (options.detached) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Ends when the program runs (close-on-exec) or says why it could not.
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0) fail(FailureKind::System, static_cast<uint32_t>(error));
    if (options.detached) {
        if (got > 0) return -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
        fail(FailureKind::System, ECHILD);  // the second fork failed
        return -1;
    }
    if (got > 0) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return pid;
}

// [SECTION] Children

namespace {

uint32_t exit_code_from_status(int status) {
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return 1;
}

pid_t spawn(std::wstring_view command_line, const std::filesystem::path& working_dir,
            SpawnOptions options) {
    std::vector<std::string> args;
    for (const auto& wide : split_command_line(command_line))
        args.push_back(wide_to_utf8(wide));
    options.working_dir = working_dir.empty() ? std::string() : working_dir.string();
    return spawn_program(std::move(args), options);
}

// The watchers of the running groups: the writing end of each one's lifeline, and its pid.
struct Watcher {
    int lifeline = -1;
    pid_t pid = -1;
};
std::mutex g_watchers_mutex;
std::map<pid_t, Watcher> g_watchers;

// A Windows job ends all its processes when the launcher ends in any way; a process group does
// not. The watcher is a forked copy that only reads a pipe whose writing end this process alone
// holds: when this process ends, even by SIGKILL, the pipe breaks and the watcher ends the whole
// group. JobChild::finish tells it to go without doing so. Only async-signal-safe calls after fork.
Watcher start_watcher(pid_t group) {
    int life[2];
    if (::pipe2(life, O_CLOEXEC) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);  // out of the launcher's group, so a kill of that group spares it
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
            ::sigaction(signal_number, &ignore, nullptr);
        ::dup2(life[0], 0);
        // Nothing else stays open here: least of all the lifeline's writing end.
        ::syscall(SYS_close_range, 1u, ~0u, 0u);
        char word = 0;
        ssize_t got;
        do {
            got = ::read(0, &word, 1);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) ::kill(-group, SIGKILL);
        ::_exit(0);
    }
    ::close(life[0]);
    if (pid < 0) {
        ::close(life[1]);
        return {};
    }
    return {life[1], pid};
}

// Lets the watcher of the group go, its work done.
void retire_watcher(pid_t group) {
    Watcher watcher;
    {
        std::lock_guard<std::mutex> lock(g_watchers_mutex);
        auto it = g_watchers.find(group);
        if (it == g_watchers.end()) return;
        watcher = it->second;
        g_watchers.erase(it);
    }
    write_all(watcher.lifeline, "x", 1);
    ::close(watcher.lifeline);
    int status;
    while (::waitpid(watcher.pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

JobChild start_job_child(std::wstring_view command_line, const std::filesystem::path& working_dir) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    SpawnOptions options;
    options.own_group = true;
    options.die_with_parent = true;
    options.output = fds[1];
    pid_t pid = spawn(command_line, working_dir, options);
    ::close(fds[1]);
    if (pid <= 0) {
        ::close(fds[0]);
        return {};
    }
    Watcher watcher = start_watcher(pid);
    if (watcher.pid > 0) {
        std::lock_guard<std::mutex> lock(g_watchers_mutex);
        g_watchers[pid] = watcher;
    }
    JobChild child;
    child.process_ = static_cast<uintptr_t>(pid);
    child.job_ = static_cast<uintptr_t>(pid);
    child.output_ = PipeEnd(fds[0]);
    child.process_id_ = static_cast<uint32_t>(pid);
    return child;
}

PipeRead read_pipe_for(const PipeEnd& pipe_end, char* buffer, size_t size, int timeout_ms,
                       size_t& got) {
    got = 0;
    const intptr_t pipe = pipe_end.get();
    pollfd waiting{static_cast<int>(pipe), POLLIN, 0};
    int ready = ::poll(&waiting, 1, timeout_ms);
    if (ready == 0 || (ready < 0 && errno == EINTR)) return PipeRead::Nothing;
    if (ready < 0) return PipeRead::End;
    for (;;) {
        ssize_t n = ::read(static_cast<int>(pipe), buffer, size);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return PipeRead::Data;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return PipeRead::Nothing;
        return PipeRead::End;
    }
}

void PipeEnd::close() {
    if (pipe_ >= 0) ::close(static_cast<int>(pipe_));
    pipe_ = -1;
}

void ProcessRecord::release() {
    // A pid holds nothing to close; the game is reaped by poll_game_exit.
    owns_handles_ = false;
}

bool JobChild::has_ended() const {
    const uintptr_t process = process_;
    if (process == 0) return true;
    siginfo_t info{};
    for (;;) {
        int r = ::waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r == 0) return info.si_pid != 0;
        if (errno != EINTR) return true;
    }
}

void JobChild::terminate() {
    const uintptr_t process = process_, job = job_;
    if (job != 0) {
        ::kill(-static_cast<pid_t>(job), SIGKILL);
    } else if (process != 0) {
        ::kill(static_cast<pid_t>(process), SIGKILL);
    }
}

uint32_t JobChild::finish() {
    const uintptr_t process = std::exchange(process_, 0), job = std::exchange(job_, 0);
    process_id_ = 0;
    output_.close();
    uint32_t code = 1;
    if (process == 0) {
        if (job != 0) ::kill(-static_cast<pid_t>(job), SIGKILL);
        if (job != 0) retire_watcher(static_cast<pid_t>(job));
        return code;
    }
    auto pid = static_cast<pid_t>(process);
    siginfo_t info{};
    int r;
    do {
        r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (r != 0 && errno == EINTR);
    bool ended = r == 0 && info.si_pid != 0;
    if (ended) {
        code = info.si_code == CLD_EXITED ? static_cast<uint32_t>(info.si_status)
                                          : 128u + static_cast<uint32_t>(info.si_status);
    } else if (r == 0) {
        code = 259;
    }
    // The group goes while its leader is still unreaped, so its id cannot have been reused.
    if (job != 0) ::kill(-static_cast<pid_t>(job), SIGKILL);
    if (job != 0) retire_watcher(static_cast<pid_t>(job));
    if (r == 0 && (ended || job != 0)) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return code;
}

bool run_and_wait(std::wstring_view command_line, const std::filesystem::path& working_dir,
                  int& exit_code) {
    pid_t pid = spawn(command_line, working_dir, SpawnOptions{});
    if (pid <= 0) return false;
    int status = 0;
    exit_code = 1;
    for (;;) {
        if (::waitpid(pid, &status, 0) >= 0) break;
        if (errno != EINTR) return true;  // it ran; how it ended cannot be told
    }
    exit_code = static_cast<int>(exit_code_from_status(status));
    return true;
}

bool start_detached(std::wstring_view command_line, const std::filesystem::path& working_dir,
                    uint32_t& process_id) {
    SpawnOptions options;
    options.quiet = true;
    pid_t pid = spawn(command_line, working_dir, options);
    if (pid <= 0) return false;
    process_id = static_cast<uint32_t>(pid);
    return true;
}

std::vector<std::string> own_arguments() {
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

uint32_t current_process_id() {
    return static_cast<uint32_t>(::getpid());
}

bool process_exists(uint32_t process_id) {
    if (process_id == 0) return false;
    std::ifstream in("/proc/" + std::to_string(process_id) + "/stat");
    if (!in) return ::kill(static_cast<pid_t>(process_id), 0) == 0 || errno == EPERM;
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (name) S ...": the name may hold spaces and parentheses, the state follows the last ')'.
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

std::FILE* open_append(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "ab");
}

void write_standard_output(std::string_view bytes) {
    write_all(1, bytes.data(), bytes.size());
}

void write_standard_error(std::string_view bytes) {
    write_all(2, bytes.data(), bytes.size());
}

}  // namespace platform
