// The POSIX side of the starters: the same steps on POSIX calls; the message goes to standard
// error.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "starter/starter_system.h"

namespace starter {

bool own_program_path(Text<Char, kOwnPathCap>& out) {
    using Own = Text<Char, kOwnPathCap>;
    ssize_t n = readlink("/proc/self/exe", out.data(), Own::kUnits - 1);
    if (n <= 0 || static_cast<size_t>(n) >= Own::kUnits - 1) return false;
    out.set_size(static_cast<size_t>(n));
    return out.fits();  // within the limit in characters, not bytes
}

size_t read_file_start(const Char* path, char (&bytes)[kLineCap]) {
    const size_t capacity = kLineCap - 1;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t total = 0;
    while (total < capacity) {
        ssize_t got = read(fd, bytes + total, capacity - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            total = 0;  // a read error (a folder, say) gives an empty line
            break;
        }
        if (got == 0) break;
        total += static_cast<size_t>(got);
    }
    close(fd);
    return total;
}

bool from_utf8(const char* text, size_t size, Text<Char, kLocationCap>& out) {
    for (size_t i = 0; i < size; ++i)
        out.add(text[i]);
    return out.fits();
}

bool expand_environment(const Char* text, Text<Char, kBuildCap>& out) {
    return expand_variables(text, out, [](const char* name, size_t length) -> const char* {
        Text<char, kBuildCap> key;
        for (size_t i = 0; i < length; ++i)
            key.add(name[i]);
        return key.fits() ? getenv(key.c_str()) : nullptr;
    });
}

bool path_exists(const Char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

bool start_launcher(const Char* launcher, Char*, const Char* argument, const Char* work_folder,
                    uint32_t* error) {
    // The child reports a failed chdir or exec through this pipe; a successful exec closes it.
    // The platform layer's spawn does the same, but the starters link no library of the
    // launcher (the Windows ones import only KERNEL32 and USER32), so they keep their own.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = static_cast<uint32_t>(errno);
        return false;
    }
    while (*argument == ' ')
        ++argument;
    char* argv[3] = {const_cast<char*>(launcher), *argument ? const_cast<char*>(argument) : nullptr,
                     nullptr};

    pid_t pid = fork();
    if (pid < 0) {
        *error = static_cast<uint32_t>(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        close(report[0]);
        // No inherited handles beyond the standard three.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        int failure = chdir(work_folder) == 0 ? 0 : errno;
        if (failure == 0) {
            execv(launcher, argv);
            failure = errno;
        }
        ssize_t ignored = write(report[1], &failure, sizeof failure);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int failure = 0;
    ssize_t got;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        waitpid(pid, nullptr, 0);
        *error = static_cast<uint32_t>(failure);
        return false;
    }
    // The starter does not wait: the launcher's exit code is not its own.
    return true;
}

void show_error(const Char* text) {
    size_t size = strlen(text);
    while (size > 0) {
        ssize_t n = write(STDERR_FILENO, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text += n;
        size -= static_cast<size_t>(n);
    }
    ssize_t ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
}

}  // namespace starter

int main() {
    return starter::run_starter();
}
