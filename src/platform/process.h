// Processes the launcher starts and watches.
#pragma once

#include <cstdint>

namespace platform {

// Handles and ids of a started process (the game). On Windows the handles are HANDLE values;
// on POSIX the process handle is the pid. A zero process handle means not running.
struct ProcessRecord {
    uintptr_t process = 0;
    uintptr_t thread = 0;
    uint32_t process_id = 0;
    uint32_t thread_id = 0;

    bool running() const { return process != 0; }
};

}  // namespace platform
