#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/error.h"

namespace platform {

LockResult FileLock::acquire(const std::filesystem::path& file, uint32_t wait_ms) {
    release();
    // No link is followed and nothing blocks: the lock file is the launcher's own, and a FIFO
    // put in its place must not stop the caller.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        fail_with_system_error();
        return LockResult::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            handle_ = fd;
            return LockResult::Held;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            fail_with_system_error();
            ::close(fd);
            return LockResult::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return LockResult::Busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void FileLock::release() {
    if (handle_ == kNone) return;
    ::close(static_cast<int>(handle_));  // drops the lock
    handle_ = kNone;
}

}  // namespace platform
