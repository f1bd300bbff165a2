// The /proc walk that a process may make between fork and its end, for the _posix.cpp files of
// the platform layer. Defined in process_snapshot_posix.cpp, beside the other scan of /proc.
#pragma once

#include <sys/types.h>

namespace platform {

// SIGKILL to every process whose parent is `parent`, as /proc tells them now. No allocation and
// only async-signal-safe calls.
void kill_children_of(pid_t parent);

}  // namespace platform
