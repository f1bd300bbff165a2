// What tests that run the built programs need of the system: starting a program and collecting
// its output and exit code, waiting for a file, and the paths CMake gives them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

bool on_windows();

// Milliseconds left until the deadline; 0 once it has passed.
inline uint32_t remaining_ms(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<uint32_t>(left.count());
}

// Before a test starts a program that makes windows: the session's desktop exists and stays for
// this process's life. Wine starts the desktop on demand, and a window that another process
// makes while it starts fails; elsewhere nothing to do.
void hold_desktop();

// A file of the build (CMake's path) as this program can open it: under Wine the build's Unix
// path becomes a path on drive Z:.
std::filesystem::path build_file(const std::string& cmake_path);

struct ProgramRun {
    bool started = false;
    bool finished = false;  // false: killed at the time-out
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs the program with these arguments (UTF-8) in that folder and this process's environment,
// and waits for it to end. Output left open by its own children is not waited for.
ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Processes running the program at this very path (compared as whole paths, ignoring case on
// Windows), whoever started them: a program a test cannot wait for, such as a launcher that a
// starter started. Waits until one runs (false at the time-out); ends them all, returning how
// many were ended.
size_t count_processes_of(const std::filesystem::path& program);
bool wait_for_process_of(const std::filesystem::path& program, std::chrono::milliseconds timeout);
int end_processes_of(const std::filesystem::path& program);

// Waits until the file exists (it must appear by a rename or creation inside an existing
// folder); false at the time-out.
bool wait_for_file(const std::filesystem::path& file, std::chrono::milliseconds timeout);

// This program's own arguments as UTF-8 (argv on POSIX; the wide command line on Windows) and
// its raw command line (empty on POSIX, which has none).
std::vector<std::string> own_arguments(int argc, char** argv);
std::string raw_command_line();

// A variable of this process set (or removed) for the life of the object, then put back.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace test_support
