// A file held open by the test so that nobody else can open it (Windows: no sharing at all).
// On POSIX nothing can stop another reader, so held() is false there.
#pragma once

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace test_support {

class HeldFile {
  public:
    // `share`: what others may still do with it (FILE_SHARE_* on Windows); nothing by default.
    explicit HeldFile(const std::filesystem::path& path, unsigned long share = 0) {
#ifdef _WIN32
        handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
        (void)path;
        (void)share;
#endif
    }
    ~HeldFile() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#endif
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const {
#ifdef _WIN32
        return handle_ != INVALID_HANDLE_VALUE;
#else
        return false;
#endif
    }

  private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#endif
};

}  // namespace test_support
