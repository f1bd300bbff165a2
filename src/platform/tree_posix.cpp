#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/tree.h"

namespace platform {

namespace fs = std::filesystem;

EntryInfo entry_info(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return {EntryKind::Link, 0};
    if (S_ISDIR(st.st_mode)) return {EntryKind::Folder, 0};
    if (S_ISREG(st.st_mode)) return {EntryKind::File, static_cast<uint64_t>(st.st_size)};
    return {EntryKind::Other, 0};
}

std::optional<std::vector<fs::path>> list_folder(const fs::path& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<fs::path> names;
    for (;;) {
        errno = 0;
        struct dirent* entry = readdir(dir);
        if (!entry) break;
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    bool ok = errno == 0;
    closedir(dir);
    if (!ok) return std::nullopt;
    return names;
}

bool remove_tree(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
    // A folder the walk cannot open or list still gets its rmdir, which then says no.
    bool ok = true;
    for (const fs::path& name : list_folder(path).value_or(std::vector<fs::path>{}))
        ok = remove_tree(path / name) && ok;
    return (rmdir(path.c_str()) == 0 || errno == ENOENT) && ok;
}

namespace {

void flush_folder(const fs::path& file) {
    fs::path folder = file.parent_path();
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

bool rename_no_replace(const fs::path& from, const fs::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        flush_folder(to);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link cannot take a name that exists, but folders
    // have none, so they get a checked rename (a race there needs two launchers in one second).
    struct stat st;
    if (lstat(to.c_str(), &st) == 0 || errno != ENOENT) return false;
    if (rename(from.c_str(), to.c_str()) != 0) return false;
    flush_folder(to);
    return true;
}

bool move_replacing(const fs::path& from, const fs::path& to) {
    if (rename(from.c_str(), to.c_str()) != 0) return false;
    flush_folder(to);
    return true;
}

bool write_new_file(const fs::path& path, std::span<const uint8_t> bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) unlink(path.c_str());
    return ok;
}

bool copy_link(const fs::path& from, const fs::path& to) {
    std::string target(4096, '\0');
    for (;;) {
        ssize_t n = readlink(from.c_str(), target.data(), target.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    // The copy replaces what is there, as the rest of a folder copy does.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(to.c_str());
    return symlink(target.c_str(), to.c_str()) == 0;
}

}  // namespace platform
