#include "platform/file_lock.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/error.h"
#include "platform/long_path_win32.h"

namespace platform {

LockResult FileLock::acquire(const std::filesystem::path& file, uint32_t wait_ms) {
    release();
    // Every kind of sharing: the lock is the byte range below, not the open, so a second
    // launcher can open the file and wait for it.
    HANDLE h = CreateFileW(win32_path(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail_with_system_error();
        return LockResult::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        OVERLAPPED at{};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            handle_ = reinterpret_cast<intptr_t>(h);
            return LockResult::Held;
        }
        DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            fail(FailureKind::System, error);
            CloseHandle(h);
            return LockResult::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            CloseHandle(h);
            return LockResult::Busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void FileLock::release() {
    if (handle_ == kNone) return;
    // Closing the last handle drops the lock, as the end of the process does.
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
}

}  // namespace platform
