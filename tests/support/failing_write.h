// Makes the next replacement of one file fail the way it fails for a user, for the life of the
// object. POSIX: a full disk, as a file-size limit that no new file can pass (the write of the
// new bytes fails part-way). Windows: another program holds the file open without sharing, as
// a backup tool or a virus scanner may (a rename over it cannot go through; Wine lets a rename
// pass over a file that is shared for reading and writing only).
#pragma once

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#endif

namespace test_support {

class FailingWrite {
  public:
    // `limit` (POSIX): the bytes a file may grow to; keep it below the new file's size.
    explicit FailingWrite(const std::filesystem::path& file, unsigned long limit = 8) {
#ifdef _WIN32
        (void)limit;
        handle_ = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        active_ = handle_ != INVALID_HANDLE_VALUE;
#else
        (void)file;
        old_signal_ = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
        active_ = getrlimit(RLIMIT_FSIZE, &old_) == 0;
        rlimit low = old_;
        low.rlim_cur = limit;
        active_ = active_ && setrlimit(RLIMIT_FSIZE, &low) == 0;
#endif
    }
    ~FailingWrite() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_signal_);
#endif
    }
    FailingWrite(const FailingWrite&) = delete;
    FailingWrite& operator=(const FailingWrite&) = delete;

    bool active() const {
        return active_;
    }

    // Windows: the file is held, so it cannot be read either (a settings write refuses then as a
    // file it cannot read, before it tries to write).
    static constexpr bool blocks_reading() {
#ifdef _WIN32
        return true;
#else
        return false;
#endif
    }

  private:
    bool active_ = false;
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
#endif
};

}  // namespace test_support
