#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/error.h"
#include "platform/fs.h"
#include "platform/tree.h"

namespace platform {

std::filesystem::path own_executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return p;
}

namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // close() reports write-back errors of some file systems, so its answer counts.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

}  // namespace

bool read_file(const std::filesystem::path& path, size_t max_bytes, std::vector<uint8_t>& out) {
    out.clear();
    // Non-blocking, so that a FIFO or a device in a file's place is refused below instead of
    // stopping the launcher in open; a regular file reads as ever.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return fail_with_system_error();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail_with_system_error();
    if (!S_ISREG(st.st_mode) || st.st_size < 0) return fail(FailureKind::System, EINVAL);
    if (static_cast<uint64_t>(st.st_size) > max_bytes) return fail(FailureKind::TooLarge);
    // Only the size seen is read: a file that grows meanwhile cannot push past the limit.
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail_with_system_error();
            out.clear();
            return false;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return true;
}

bool replace_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    struct stat old {};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    const std::filesystem::path temp = write_temporary_beside(path, bytes);
    if (temp.empty()) return false;
    // The new file gets the umask at creation; an existing file's own bits are what the user
    // chose, so they are kept.
    bool ok =
        (!existed || ::chmod(temp.c_str(), old.st_mode & 07777) == 0) && move_replacing(temp, path);
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

}  // namespace platform
