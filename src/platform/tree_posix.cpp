#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/tree.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

EntryInfo info_of(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return {EntryKind::Link, 0};
    if (S_ISDIR(st.st_mode)) return {EntryKind::Folder, 0};
    if (S_ISREG(st.st_mode)) return {EntryKind::File, static_cast<uint64_t>(st.st_size)};
    return {EntryKind::Other, 0};
}

}  // namespace

EntryInfo entry_info(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return {};
    return info_of(st);
}

std::optional<EntryInfo> checked_entry_info(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return info_of(st);
    // A parent that is a file holds nothing of that name either.
    if (errno == ENOENT || errno == ENOTDIR) return EntryInfo{};
    return std::nullopt;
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

namespace {

// As deep as a path of PATH_MAX could go; each level holds one descriptor and a small frame.
constexpr int kRemoveDepthLimit = 4096;

// Empties the folder open as `dir` (the descriptor is the walk's: closed here), by names
// relative to it: no path is looked up again per entry, and a name the listing's type marks as
// no folder is unlinked without asking more. A link is unlinked, never entered (O_NOFOLLOW).
bool empty_folder_at(int dir, int depth) {
    DIR* listing = fdopendir(dir);
    if (!listing) {
        close(dir);
        return false;
    }
    bool ok = true;
    std::vector<std::string> folders;
    for (;;) {
        errno = 0;
        struct dirent* entry = readdir(listing);
        if (!entry) {
            ok = ok && errno == 0;
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                ok = ok && errno == ENOENT;
                continue;
            }
            folder = S_ISDIR(st.st_mode);
        }
        // Folders wait for the listing's end: removing entries while it reads could make it
        // pass some over.
        if (folder) {
            folders.emplace_back(name);
        } else if (unlinkat(dirfd(listing), entry->d_name, 0) != 0 && errno != ENOENT) {
            // A folder put in since the listing read its type.
            if (errno == EISDIR) {
                folders.emplace_back(name);
            } else {
                ok = false;
            }
        }
    }
    for (const std::string& name : folders) {
        int sub = depth < kRemoveDepthLimit
                      ? openat(dirfd(listing), name.c_str(),
                               O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW)
                      : -1;
        // A folder the walk cannot open still gets its rmdir, which then says no.
        if (sub >= 0) ok = empty_folder_at(sub, depth + 1) && ok;
        if (unlinkat(dirfd(listing), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            ok = false;
    }
    closedir(listing);
    return ok;
}

}  // namespace

bool remove_tree(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
    int dir = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW);
    bool ok = dir >= 0 && empty_folder_at(dir, 0);
    return (rmdir(path.c_str()) == 0 || errno == ENOENT) && ok;
}

namespace {

void flush_parent(const fs::path& file) {
    fs::path folder = file.parent_path();
    flush_folder(folder.empty() ? fs::path(".") : folder);
}

bool fsync_path(const fs::path& path, int flags) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags);
    if (fd < 0) return false;
    // Some file systems cannot flush a folder (EINVAL): nothing is lost by that.
    bool ok = fsync(fd) == 0 || ((flags & O_DIRECTORY) && errno == EINVAL);
    close(fd);
    return ok;
}

}  // namespace

bool flush_folder(const fs::path& folder) {
    // A folder named through a link (a synced save) is flushed where it lies: its entries are
    // what a rename inside it changed.
    int fd = open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot flush a folder
    close(fd);
    return ok;
}

bool make_folder(const fs::path& path) {
    return mkdir(path.c_str(), 0777) == 0;
}

bool flush_tree(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return fsync_path(path, O_NOFOLLOW);
    if (!S_ISDIR(st.st_mode)) return true;  // a link is an entry of its folder, flushed there
    // A folder's tree is flushed by one flush of its file system: every file and folder below
    // it written and recorded, as an fsync of each would, without a journal commit per file
    // (the trees flushed here are copies just made, on one file system). It reports a write
    // that failed on the way.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = syncfs(fd) == 0;
    close(fd);
    return ok;
}

bool copy_attributes(const fs::path& from, const fs::path& to) {
    struct stat st;
    if (stat(from.c_str(), &st) != 0) return false;
    // Only root may give a file away; anyone else's new file is theirs already. A file system
    // that keeps no owners refuses, and the bits below still apply.
    if (geteuid() == 0) {
        [[maybe_unused]] int given = lchown(to.c_str(), st.st_uid, st.st_gid);
    }
    return chmod(to.c_str(), st.st_mode & 07777) == 0;
}

bool rename_no_replace(const fs::path& from, const fs::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        flush_parent(to);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link cannot take a name that exists, but folders
    // have none, so they get a checked rename (a race there needs two launchers in one second).
    struct stat st;
    if (lstat(to.c_str(), &st) == 0 || errno != ENOENT) return false;
    if (rename(from.c_str(), to.c_str()) != 0) return false;
    flush_parent(to);
    return true;
}

bool move_replacing(const fs::path& from, const fs::path& to) {
    if (rename(from.c_str(), to.c_str()) != 0) return false;
    flush_parent(to);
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

fs::path folder_link_target(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return {};
    fs::path target(real);
    std::free(real);
    if (stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return target;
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
