// A helper program started by a test with its standard output on a pipe, so that the test can
// wait for a line from it and then kill it outright (SIGKILL on POSIX, TerminateProcess on
// Windows), the way a crash or a power cut would end it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Moves the first complete line (without its line feed or carriage return) out of `pending`.
inline bool take_line(std::string& pending, std::string& line) {
    auto nl = pending.find('\n');
    if (nl == std::string::npos) return false;
    line = pending.substr(0, nl > 0 && pending[nl - 1] == '\r' ? nl - 1 : nl);
    pending.erase(0, nl + 1);
    return true;
}

class KillableChild {
  public:
    KillableChild(const std::filesystem::path& program, const std::vector<std::string>& args);
    ~KillableChild();
    KillableChild(const KillableChild&) = delete;
    KillableChild& operator=(const KillableChild&) = delete;

    bool started() const;
    // The next line of output without its line feed; false at the end of the output or when
    // nothing complete came within `timeout_ms`.
    bool read_line(std::string& line, int timeout_ms);
    // Kills the child and waits until it is gone.
    void kill();
    // Waits for the output to end and the child to exit; its exit code, or -1 on time-out.
    int wait(int timeout_ms);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
