/*
 * Runs programs, watches for files and finds or kills processes on Linux, with fork, inotify and
 * /proc. A run sends the child's two output streams through pipes, which the parent empties in
 * short turns while it checks for the exit and the deadline. Failures are not thrown here: a run
 * that could not start comes back with its started flag not set, and a wait returns false.
 * Counting and ending processes share one scan, which compares each process's exe link with the
 * resolved program path.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>

#include "support/system.h"

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// Appends what is readable now; false at end of file.
bool drain(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The descriptor must be non-blocking, or the read above would wait here instead of
        // failing with EAGAIN. Zero bytes and other errors both count as the end.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

}  // namespace

bool on_windows() {
    return false;
}

void hold_desktop() {}

std::filesystem::path build_file(const std::string& cmake_path) {
    return cmake_path;
}

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, std::chrono::milliseconds timeout) {
    ProgramRun run;
    int out[2], err[2];
    // Close-on-exec keeps the pipe ends out of the new program; the copies dup2 makes on the
    // standard streams do not carry the flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers refer into the strings of words, so words must not change until execv has used
    // them. The null ends the list.
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        if (chdir(folder.c_str()) == 0) execv(program.c_str(), argv.data());
        // Reached when the folder or the program cannot be opened. The parent then still reports a
        // started run, with exit code 127. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent held a write end, the pipes would never report end of file.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return run;
    }
    run.started = true;
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);

    auto deadline = Clock::now() + timeout;
    bool out_open = true, err_open = true;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run.finished = true;
            break;
        }
        if (remaining_ms(deadline) == 0) {
            // The second waitpid reaps the killed child, so no zombie is left. finished stays
            // unset and no exit code is stored.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        // poll ignores a negative descriptor, so a stream that has ended no longer wakes it at
        // once.
        pollfd fds[2] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
        // Short slices: the exit is seen by waitpid, not by the pipes, which a grandchild may
        // keep open.
        poll(fds, 2, static_cast<int>(std::min<uint32_t>(remaining_ms(deadline), 10)));
        if (out_open) out_open = drain(out[0], run.out);
        if (err_open) err_open = drain(err[0], run.err);
    }
    // Output written between the last turn and the exit is still in the pipes.
    if (out_open) drain(out[0], run.out);
    if (err_open) drain(err[0], run.err);
    close(out[0]);
    close(err[0]);
    // A death by signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
    if (run.finished)
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

bool wait_for_file(const std::filesystem::path& file, std::chrono::milliseconds timeout) {
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0) return false;
    // The watch is set before the first look, so a file that appears between the two still raises
    // an event. The folder is watched because the file may not exist yet.
    inotify_add_watch(watch, file.parent_path().c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    auto deadline = Clock::now() + timeout;
    std::error_code ec;
    bool found = std::filesystem::exists(file, ec);
    while (!found && remaining_ms(deadline) > 0) {
        pollfd fd{watch, POLLIN, 0};
        poll(&fd, 1, static_cast<int>(remaining_ms(deadline)));
        char events[4096];
        // Empties the queue without looking at the names, since the check below decides. Events
        // left unread would make the next poll return at once.
        while (read(watch, events, sizeof events) > 0) {
        }
        found = std::filesystem::exists(file, ec);
    }
    close(watch);
    return found;
}

std::vector<std::string> own_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::string raw_command_line() {
    return {};
}

namespace {

// Process ids whose program file is `program`.
std::vector<pid_t> processes_of(const std::filesystem::path& program) {
    std::error_code ec;
    std::string wanted = std::filesystem::weakly_canonical(program, ec).string();
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (struct dirent* entry = readdir(proc)) {
        std::string name = entry->d_name;
        // Process folders in /proc have names made of digits alone; the rest is skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        char target[4096];
        ssize_t n = readlink(("/proc/" + name + "/exe").c_str(), target, sizeof target - 1);
        // readlink adds no terminating zero, so the length comes from its result. A process that
        // has ended or may not be inspected gives -1 and is passed over.
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == wanted) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    closedir(proc);
    return found;
}

}  // namespace

size_t count_processes_of(const std::filesystem::path& program) {
    return processes_of(program).size();
}

int end_processes_of(const std::filesystem::path& program) {
    int ended = 0;
    for (pid_t pid : processes_of(program)) {
        if (kill(pid, SIGKILL) == 0) ++ended;
    }
    return ended;
}

}  // namespace test_support
