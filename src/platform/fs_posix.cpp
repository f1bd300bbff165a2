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

bool last_failure_is_missing() {
    const Failure& f = last_failure();
    return f.kind == FailureKind::System && (f.code == ENOENT || f.code == ENOTDIR);
}

namespace {

// The file a replace writes: `path` itself, or through a link the regular file it names. Empty
// when something else holds the name (renamed over, it would be lost, or a device's link would
// become a file anyone may write). `mode` gets the bits to keep; `existed` whether there are any.
std::filesystem::path replace_target(const std::filesystem::path& path, mode_t& mode,
                                     bool& existed) {
    struct stat st {};
    existed = false;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return path;
        fail_with_system_error();
        return {};
    }
    std::filesystem::path target = path;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        target = std::filesystem::canonical(path, ec);
        if (ec || ::stat(target.c_str(), &st) != 0) {
            fail(FailureKind::System, ec ? static_cast<uint32_t>(ec.value()) : errno);
            return {};
        }
    }
    if (!S_ISREG(st.st_mode)) {
        fail(FailureKind::System, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return {};
    }
    mode = st.st_mode & 07777;
    existed = true;
    return target;
}

}  // namespace

bool replace_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    mode_t mode = 0;
    bool existed = false;
    const std::filesystem::path target = replace_target(path, mode, existed);
    if (target.empty()) return false;
    const std::filesystem::path temp = write_temporary_beside(target, bytes);
    if (temp.empty()) return false;
    // The new file gets the umask at creation; an existing file's own bits are what the user
    // chose, so they are kept.
    bool ok = (!existed || ::chmod(temp.c_str(), mode) == 0) && move_replacing(temp, target);
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

}  // namespace platform
