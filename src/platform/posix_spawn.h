// Starting a program with fork and exec, for the _posix.cpp files of the platform layer: the
// installer's children, the tools, and what opens files for the user all start here. Defined in
// spawn_posix.cpp.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a spawn does besides running the program.
struct SpawnOptions {
    bool own_group = false;  // a process group of its own, killed as one
    bool die_with_parent = false;
    int output = -1;     // descriptor for standard output and error; -1 = inherit
    bool quiet = false;  // all three standard streams on /dev/null
    // A grandchild in a session of its own that nobody waits for: it outlives nothing of the
    // launcher's and holds no pipe of a caller open.
    bool detached = false;
    std::string working_dir;  // empty: ours
};

// The executable the Windows loader would take for the first argument: a name with a slash is
// taken as it is (from our own current folder), a bare name is looked for on the PATH.
std::string resolve_program(const std::string& name);

// Runs args[0] (resolved by resolve_program) with the arguments. Everything the child needs is
// prepared before the fork, so the child only makes async-signal-safe calls, and an exec failure
// comes back through a close-on-exec pipe: "could not start" is a result here, not a child that
// exits with some code. Returns the child's pid, 0 for a detached start, or -1 when the program
// could not be started (the reason in last_failure()).
pid_t spawn_program(std::vector<std::string> args, const SpawnOptions& options);

// [SECTION] The pieces of a spawn, for the job's watcher, which forks its child itself

// A command line split with the Windows rules, each argument in UTF-8.
std::vector<std::string> command_line_arguments(std::wstring_view command_line);

// Pointers into `args` for execve, null-ended; valid while `args` is neither changed nor moved.
std::vector<char*> exec_argv(std::vector<std::string>& args);

// The end of a forked child: signals unblocked, into `cwd` (empty: stays), the program run; what
// went wrong goes back as an errno through `report`, the writing end of a close-on-exec pipe.
// Only async-signal-safe calls.
[[noreturn]] void exec_or_report(const std::string& program, std::vector<char*>& argv,
                                 const std::string& cwd, int report);

// Reads the reading end of that pipe, which ends when the program runs (close-on-exec) or says
// why it could not, and closes it. True when the program did not start, the reason then in
// last_failure().
bool exec_failed(int report);

// A wait status as an exit code: the program's own code, or 128 + the signal for a program ended
// by one (as shells report it); 1 for anything else. Async-signal-safe.
uint32_t exit_code_from_status(int status);

}  // namespace platform
