// An exclusive lock on one file, shared by every process that opens the same file: the
// system drops it with the last handle, so it ends with its process however that process
// ends (LockFileEx on Windows, flock elsewhere).
#pragma once

#include <cstdint>
#include <filesystem>

namespace platform {

enum class LockResult { Held, Busy, Failed };

class FileLock {
  public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
    FileLock& operator=(FileLock&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = other.handle_;
            other.handle_ = kNone;
        }
        return *this;
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the file when it is missing, then tries for the lock until `wait_ms` have
    // passed. Busy when another holder kept it all that time; Failed when the file cannot be
    // opened (a folder in its place, no right to write), with the reason in last_failure().
    LockResult acquire(const std::filesystem::path& file, uint32_t wait_ms);
    bool held() const { return handle_ != kNone; }
    void release();

  private:
    static constexpr intptr_t kNone = -1;
    intptr_t handle_ = kNone;  // a file descriptor, or a HANDLE
};

}  // namespace platform
