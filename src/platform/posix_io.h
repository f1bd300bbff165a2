// Whole reads and writes on a POSIX file descriptor, for the _posix.cpp files of the platform
// layer.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {

// Calls `step(done, left)`, one read or write of the `left` bytes after the first `done`, until
// all `size` have gone, going on after a signal; false at the end of the data or on an error.
// Only async-signal-safe calls, so a child may use it between fork and exec.
template <typename Step>
inline bool transfer_all(size_t size, Step step) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = step(done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes every byte; false when the descriptor takes no more.
inline bool write_all(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    return transfer_all(size,
                        [&](size_t done, size_t left) { return ::write(fd, bytes + done, left); });
}

// Reads exactly `size` bytes; false when the data ends before them.
inline bool read_all(int fd, void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    return transfer_all(size,
                        [&](size_t done, size_t left) { return ::read(fd, bytes + done, left); });
}

}  // namespace platform
