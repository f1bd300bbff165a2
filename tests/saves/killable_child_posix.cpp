/*
 * Starts a program with posix_spawn, its standard output on a pipe, and reads that pipe with poll
 * under a deadline. The constructor fills pid and out; read_line gathers bytes in pending and
 * hands them out line by line, and wait drains the output through it before reaping. Both kill and
 * wait set pid back to -1, so a reaped process id is not signalled or waited for again.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "killable_child.h"

extern char** environ;

struct KillableChild::Impl {
    pid_t pid = -1;
    int out = -1;
    std::string pending;
    bool eof = false;
};

KillableChild::KillableChild(const std::filesystem::path& program,
                             const std::vector<std::string>& args)
    : impl_(std::make_unique<Impl>()) {
    int fds[2];
    // Close-on-exec keeps both ends out of the child; dup2 clears the flag on descriptor 1 alone.
    // The parent closes its write end after the spawn, or read would never report the end of the
    // output.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    std::vector<std::string> all = {program.native()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) impl_->pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    impl_->out = fds[0];
}

KillableChild::~KillableChild() {
    if (impl_->pid > 0) kill();
    if (impl_->out >= 0) ::close(impl_->out);
}

bool KillableChild::started() const {
    return impl_->pid > 0;
}

bool KillableChild::read_line(std::string& line, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Buffered lines go first, even past the deadline, as one read can bring several. An
        // unfinished last line stays in pending.
        if (take_line(impl_->pending, line)) return true;
        if (impl_->eof) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return false;
        pollfd p{impl_->out, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buffer[4096];
        ssize_t n = ::read(impl_->out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            impl_->eof = true;
        } else {
            impl_->pending.append(buffer, static_cast<size_t>(n));
        }
    }
}

void KillableChild::kill() {
    if (impl_->pid <= 0) return;
    ::kill(impl_->pid, SIGKILL);
    int status = 0;
    while (::waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    impl_->pid = -1;
}

int KillableChild::wait(int timeout_ms) {
    if (impl_->pid <= 0) return -1;
    std::string line;
    while (read_line(line, timeout_ms)) {
    }
    // read_line also returns false on a time-out; pid is then kept, so the child can still be
    // killed.
    if (!impl_->eof) return -1;
    int status = 0;
    while (::waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    impl_->pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
