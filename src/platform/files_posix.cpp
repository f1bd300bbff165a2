/*
 * Answers what a path is and copies one regular file over another, keeping its access and write
 * times. The copy checks both ends before it opens the target, because that open truncates, then
 * moves the bytes, sets the times and closes, in that order. Success is settled only after the
 * target's close, and only then does the size go to the hook.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/files_hook.h"

namespace platform {

namespace {

uint64_t to_file_time(const struct timespec& t) {
    int64_t units = static_cast<int64_t>(t.tv_sec) * static_cast<int64_t>(kFileTimeUnitsPerSecond) +
                    t.tv_nsec / 100;
    int64_t total = units + static_cast<int64_t>(kFileTimeOfUnixEpoch);
    // A time before the file-time epoch would wrap to a huge unsigned value, so it becomes 0.
    return total < 0 ? 0 : static_cast<uint64_t>(total);
}

// Moves the bytes in the kernel where it can (copy_file_range), else through a buffer. Both
// work on the files' own offsets, so the buffer takes over wherever the kernel copy stopped.
bool copy_bytes(int in, int out, uint64_t size) {
    uint64_t copied = 0;
    for (;;) {
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
        if (n > 0) {
            copied += static_cast<uint64_t>(n);
            continue;
        }
        // Some file systems answer 0 at once for files with data; read those through the buffer.
        if (n == 0 && (copied > 0 || size == 0)) return true;
        if (n < 0 && errno == EINTR) continue;
        // These four errors mean that the kernel cannot copy this pair of files, so the buffer
        // takes over; any other error ends the copy.
        if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
            return false;
        }
        break;
    }
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than offered: after 40000 of 65536, the next turn offers the
        // remaining 25536.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

}  // namespace

std::optional<FileInfo> file_info(const std::filesystem::path& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    FileInfo info;
    info.is_regular = S_ISREG(st.st_mode);
    info.is_directory = S_ISDIR(st.st_mode);
    if (info.is_regular) info.size = static_cast<uint64_t>(st.st_size);
    info.write_time = to_file_time(st.st_mtim);
    return info;
}

bool copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::string* message) {
    // A refusal below without a failed system call leaves this 0, which selects the generic
    // message at the end.
    errno = 0;
    // A FIFO in the file's place must be refused, not waited on.
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        if (message) *message = std::strerror(errno);
        return false;
    }
    struct stat st;
    struct stat target;
    bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    // Opening the same inode with O_TRUNC, through a hard link say, would empty the source before
    // it is read.
    if (ok && stat(to.c_str(), &target) == 0) {
        ok = !(target.st_dev == st.st_dev && target.st_ino == st.st_ino);
    }
    int out =
        ok ? open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777) : -1;
    ok = out >= 0 && copy_bytes(in, out, static_cast<uint64_t>(st.st_size));
    if (ok) {
        // Set after the last write, since writing moves the modification time.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ok = futimens(out, times) == 0;
    }
    // Taken before the closes, which may overwrite errno.
    int error = errno;
    if (out >= 0 && close(out) != 0) {
        ok = false;
        error = errno;
    }
    close(in);
    if (ok) note_file_copied(static_cast<uint64_t>(st.st_size));
    if (!ok && message) *message = error != 0 ? std::strerror(error) : "the copy failed";
    return ok;
}

}  // namespace platform
