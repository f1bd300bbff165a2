#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/posix_proc.h"
#include "platform/process_snapshot.h"
#include "platform/text.h"

namespace platform {

namespace {

// The last element of a path in either separator: a program that Wine runs shows its Windows
// path as its first argument.
std::string_view last_element(std::string_view path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool matches(std::string_view name, const std::vector<std::string>& image_names) {
    for (const std::string& wanted : image_names) {
        if (equal_ignoring_ascii_case(name, wanted)) return true;
    }
    return false;
}

// /proc/<pid>/comm is cut at 15 bytes, so the program's own file (the exe link) is read, and
// its first argument where the link is not readable or does not say (another user, Wine).
bool process_matches(const std::string& pid, const std::vector<std::string>& image_names) {
    std::string base = "/proc/" + pid;
    char target[4096];
    ssize_t n = readlink((base + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string_view exe(target, static_cast<size_t>(n));
        constexpr std::string_view deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.substr(exe.size() - deleted.size()) == deleted) {
            exe.remove_suffix(deleted.size());
        }
        if (matches(last_element(exe), image_names)) return true;
    }
    std::ifstream cmdline(base + "/cmdline", std::ios::binary);
    std::string first;
    if (!std::getline(cmdline, first, '\0')) return false;
    return matches(last_element(first), image_names);
}

}  // namespace

bool any_process_named(const std::vector<std::string>& image_names) {
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (!found) {
        struct dirent* entry = readdir(proc);
        if (!entry) break;
        std::string_view name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) {
            continue;
        }
        found = process_matches(std::string(name), image_names);
    }
    closedir(proc);
    return found;
}

// [SECTION] Children of a process, for the job's watcher (no allocation)

namespace {

// A directory entry as the getdents64 system call writes it.
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// The parent pid in /proc/<pid>/stat; -1 when it cannot be read.
pid_t parent_of(const char* pid_text) {
    char path[64] = "/proc/";
    size_t n = 6;
    for (const char* c = pid_text; *c && n < 50; ++c)
        path[n++] = *c;
    const char tail[] = "/stat";
    for (const char* c = tail; *c; ++c)
        path[n++] = *c;
    path[n] = 0;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char stat[512];
    ssize_t got = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (got <= 0) return -1;
    // "pid (name) S ppid ...": the name may hold anything, the state follows the last ')'.
    ssize_t close_at = -1;
    for (ssize_t i = 0; i < got; ++i)
        if (stat[i] == ')') close_at = i;
    ssize_t i = close_at + 4;  // past ") S "
    if (close_at < 0 || i >= got) return -1;
    pid_t ppid = 0;
    for (; i < got && stat[i] >= '0' && stat[i] <= '9'; ++i)
        ppid = ppid * 10 + (stat[i] - '0');
    return ppid;
}

}  // namespace

void kill_children_of(pid_t parent) {
    int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    alignas(8) char buffer[8192];
    for (;;) {
        long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] < '1' || name[0] > '9') continue;
            if (parent_of(name) != parent) continue;
            pid_t pid = 0;
            for (const char* c = name; *c >= '0' && *c <= '9'; ++c)
                pid = pid * 10 + (*c - '0');
            ::kill(pid, SIGKILL);
        }
    }
    ::close(dir);
}

}  // namespace platform
