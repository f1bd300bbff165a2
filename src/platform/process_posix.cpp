#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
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

// The end of a forked child: signals unblocked, into its folder, the program run; what went
// wrong goes back through the close-on-exec report pipe. Only async-signal-safe calls.
namespace {
[[noreturn]] void exec_or_report(const std::string& program, std::vector<char*>& argv,
                                 const std::string& cwd, int report) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int error = 0;
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
        error = errno;
    } else {
        ::execve(program.c_str(), argv.data(), environ);
        error = errno;
    }
    write_all(report, &error, sizeof error);
    ::_exit(127);
}
}  // namespace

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
        ::signal(SIGPIPE, SIG_DFL);
        exec_or_report(program, argv, cwd, report[1]);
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

bool read_all(int fd, void* data, size_t size) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        ssize_t got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

pid_t spawn(std::wstring_view command_line, const std::filesystem::path& working_dir,
            SpawnOptions options) {
    std::vector<std::string> args;
    for (const auto& wide : split_command_line(command_line))
        args.push_back(wide_to_utf8(wide));
    options.working_dir = working_dir.empty() ? std::string() : working_dir.string();
    return spawn_program(std::move(args), options);
}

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

struct Watcher {
    int lifeline = -1;  // writing end: a byte asks the watcher to end the job; closing it too
    int status = -1;    // reading end: the child's pid, then its exit code
    pid_t pid = -1;
    bool ended = false;  // the exit code has come (or the watcher is gone)
    uint32_t exit_code = 1;
};
std::mutex g_watchers_mutex;
std::map<pid_t, Watcher> g_watchers;  // by the installer child's pid

// A directory entry as the getdents64 system call writes it.
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// The parent pid in /proc/<pid>/stat; -1 when it cannot be read. No allocation.
pid_t parent_of(const char* pid_text) {
    char path[64] = "/proc/";
    size_t n = 6;
    for (const char* c = pid_text; *c && n < 50; ++c)
        path[n++] = *c;
    const char tail[] = "/stat";
    for (const char* c = tail; *c; ++c)
        path[n++] = *c;
    path[n] = 0;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char stat[512];
    ssize_t got = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (got <= 0) return -1;
    // "pid (name) S ppid ...": the name may hold anything, the state follows the last ')'.
    ssize_t close_at = -1;
    for (ssize_t i = 0; i < got; ++i)
        if (stat[i] == ')') close_at = i;
    ssize_t i = close_at + 4;  // past ") S "
    if (close_at < 0 || i >= got) return -1;
    pid_t ppid = 0;
    for (; i < got && stat[i] >= '0' && stat[i] <= '9'; ++i)
        ppid = ppid * 10 + (stat[i] - '0');
    return ppid;
}

// SIGKILL to every process whose parent is this one.
void kill_own_children(pid_t self) {
    int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    alignas(8) char buffer[8192];
    for (;;) {
        long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] < '1' || name[0] > '9') continue;
            if (parent_of(name) != self) continue;
            pid_t pid = 0;
            for (const char* c = name; *c >= '0' && *c <= '9'; ++c)
                pid = pid * 10 + (*c - '0');
            ::kill(pid, SIGKILL);
        }
    }
    ::close(dir);
}

uint32_t exit_code_of(int status) {
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return 1;
}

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
                uint32_t code = exit_code_of(status);
                write_all(1, &code, sizeof code);
                child_reported = true;
            }
        }
        const bool none_left = reaped < 0 && errno == ECHILD;
        if (ending) {
            if (none_left) ::_exit(0);
            ::kill(-child, SIGKILL);
            kill_own_children(self);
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
    std::vector<std::string> args;
    for (const auto& wide : split_command_line(command_line))
        args.push_back(wide_to_utf8(wide));
    const std::string program = args.empty() ? std::string() : resolve_program(args[0]);
    if (program.empty()) {
        fail(FailureKind::System, ENOENT);
        return {};
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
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
    // Ends when the program runs (close-on-exec) or says why it could not.
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0) {
        fail(FailureKind::System, static_cast<uint32_t>(error));
        report[0] = -1;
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

std::wstring quote_path(const std::filesystem::path& path) {
    const std::wstring text = utf8_to_wide(path.native());
    size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == L'\\')
        ++trailing;
    auto raw_byte = [](char byte) { return static_cast<wchar_t>(0xDC00 + byte); };
    std::wstring out = L"\"";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'"') {
            out.push_back(raw_byte('"'));
        } else if (i >= text.size() - trailing) {
            out.push_back(raw_byte('\\'));
        } else {
            out.push_back(text[i]);
        }
    }
    out.push_back(L'"');
    return out;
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
