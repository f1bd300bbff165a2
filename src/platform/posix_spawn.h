// Starting a program with fork and exec, for the _posix.cpp files of the platform layer: the
// installer's children, the tools, and what opens files for the user all start here. Defined in
// process_posix.cpp.
#pragma once

#include <sys/types.h>

#include <string>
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

}  // namespace platform
