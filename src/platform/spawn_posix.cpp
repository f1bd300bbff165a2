#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/error.h"
#include "platform/posix_io.h"
#include "platform/posix_spawn.h"
#include "platform/process.h"
#include "platform/text.h"

extern char** environ;

namespace platform {

std::vector<std::string> command_line_arguments(std::wstring_view command_line) {
    std::vector<std::string> args;
    for (const auto& wide : split_command_line(command_line))
        args.push_back(wide_to_utf8(wide));
    return args;
}

std::vector<char*> exec_argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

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

bool exec_failed(int report) {
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report);
    if (got > 0) fail(FailureKind::System, static_cast<uint32_t>(error));
    return got > 0;
}

uint32_t exit_code_from_status(int status) {
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return 1;
}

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
    std::vector<char*> argv = exec_argv(args);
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
    const bool failed = exec_failed(report[0]);
    if (options.detached) {
        if (failed) return -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
        fail(FailureKind::System, ECHILD);  // the second fork failed
        return -1;
    }
    if (failed) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return pid;
}

}  // namespace platform
