// A helper program started by a test with its output on a pipe, so that the test can wait for a
// line from it and then kill it outright (the installer's child machinery: a job terminated on
// Windows, SIGKILL to its process group on POSIX), the way a crash or a power cut would end it.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/child_process.h"
#include "platform/text.h"

class KillableChild {
  public:
    KillableChild(const std::filesystem::path& program, const std::vector<std::string>& args) {
        std::wstring command = quote_argument(program);
        for (const std::string& arg : args)
            command += L" " + quote_argument(platform::utf8_to_path(arg));
        started_ = child_.start(command, {});
    }

    bool started() const { return started_; }

    // The next line of output without its line end; false at the end of the output or when
    // nothing complete came within `timeout_ms`.
    bool read_line(std::string& line, int timeout_ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            for (std::string_view taken : child_.take_lines())
                pending_.emplace_back(taken);
            if (!pending_.empty()) {
                line = std::move(pending_.front());
                pending_.pop_front();
                return true;
            }
            if (!child_.running() || child_.ended() ||
                std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Kills the child and waits until it is gone.
    void kill() { child_.stop(); }

    // Waits for the child to exit; its exit code, or -1 on time-out.
    int wait(int timeout_ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (child_.running() && !child_.ended()) {
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return child_.running() ? static_cast<int>(child_.finish()) : -1;
    }

  private:
    ChildProcess child_;
    bool started_ = false;
    std::deque<std::string> pending_;
};
