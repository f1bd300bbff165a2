#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/posix_io.h"
#include "platform/posix_spawn.h"
#include "platform/shell.h"
#include "platform/tree.h"

namespace platform {

namespace fs = std::filesystem;

// [SECTION] Copies: what SHFileOperationW does with FO_COPY, on the file system directly.

namespace {

struct FolderId {
    dev_t device;
    ino_t inode;
};

bool copy_item(const fs::path& from, const fs::path& to, std::vector<FolderId>& open_folders);

bool copy_entries(const fs::path& from, const fs::path& to, std::vector<FolderId>& open_folders) {
    DIR* dir = opendir(from.c_str());
    if (!dir) return false;
    bool ok = true;
    for (;;) {
        errno = 0;
        struct dirent* entry = readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!copy_item(from / name, to / name, open_folders)) {
            ok = false;
            break;
        }
    }
    closedir(dir);
    return ok;
}

// A link is copied as a link: following it would copy what lies outside the tree, and one that
// names nothing would fail every copy of the folder.
bool copy_item(const fs::path& from, const fs::path& to, std::vector<FolderId>& open_folders) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return copy_link(from, to);
    if (S_ISREG(st.st_mode)) return copy_file_replacing(from, to);
    if (!S_ISDIR(st.st_mode)) return true;  // pipes, sockets, devices: nothing to copy

    for (const FolderId& id : open_folders) {
        if (id.device == st.st_dev && id.inode == st.st_ino) return false;
    }
    if (mkdir(to.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) {
        struct stat target;
        if (errno != EEXIST || stat(to.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
            return false;
        }
    }
    open_folders.push_back({st.st_dev, st.st_ino});
    bool ok = copy_entries(from, to, open_folders);
    open_folders.pop_back();
    return ok;
}

bool folder_id(const fs::path& path, FolderId& id) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

bool ensure_folder(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool shell_copy(const fs::path& source, const fs::path& destination) {
    if (destination.empty()) return false;
    std::vector<FolderId> open_folders;
    if (source.filename() == "*") {
        fs::path folder = source.parent_path();
        FolderId id;
        if (!folder_id(folder, id) || !ensure_folder(destination)) return false;
        // The destination counts as open: a destination inside the source is refused, as the
        // Windows shell refuses it.
        FolderId target;
        if (!folder_id(destination, target)) return false;
        open_folders.push_back(id);
        open_folders.push_back(target);
        return copy_entries(folder, destination, open_folders);
    }
    std::error_code ec;
    fs::path target =
        fs::is_directory(destination, ec) ? destination / source.filename() : destination;
    FolderId dest_id;
    if (folder_id(destination, dest_id)) open_folders.push_back(dest_id);
    return copy_item(source, target, open_folders);
}

}  // namespace

// [SECTION] Deletes: the freedesktop trash (trash specification 1.0).

namespace {

std::string url_escape(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

fs::path home_trash() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && data_home[0] == '/') return fs::path(data_home) / "Trash";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return fs::path(home) / ".local" / "share" / "Trash";
}

bool make_private_folder(const fs::path& path) {
    if (mkdir(path.c_str(), 0700) == 0) return true;
    struct stat st;
    return errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool prepare_trash(const fs::path& trash) {
    std::error_code ec;
    fs::create_directories(trash.parent_path(), ec);
    return make_private_folder(trash) && make_private_folder(trash / "files") &&
           make_private_folder(trash / "info");
}

// Claims a free name with its .trashinfo file (created exclusively, so two deletes never share
// a name), then moves the item under that name.
bool move_into_trash(const fs::path& trash, const fs::path& item, const std::string& info_path) {
    if (!prepare_trash(trash)) return false;
    std::string base = item.filename().string();
    std::string stamp = format_local_time("%Y-%m-%dT%H:%M:%S", unix_now(), 64);
    for (int i = 1; i < 100000; ++i) {
        std::string name = i == 1 ? base : base + "." + std::to_string(i);
        fs::path info_file = trash / "info" / (name + ".trashinfo");
        fs::path target = trash / "files" / name;
        int fd = open(info_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        struct stat st;
        if (lstat(target.c_str(), &st) == 0) {
            close(fd);
            unlink(info_file.c_str());
            continue;
        }
        std::string info =
            "[Trash Info]\nPath=" + url_escape(info_path) + "\nDeletionDate=" + stamp + "\n";
        bool written = write_all(fd, info.data(), info.size());
        if (close(fd) != 0) written = false;
        if (written && rename(item.c_str(), target.c_str()) == 0) return true;
        int saved = errno;
        unlink(info_file.c_str());
        errno = written ? saved : EIO;
        return false;
    }
    return false;
}

// The top folder of the file system that holds `item`: the last parent on the same device.
fs::path mount_top(const fs::path& item, dev_t device) {
    fs::path top = item.parent_path();
    while (top.has_relative_path()) {
        struct stat st;
        fs::path up = top.parent_path();
        if (stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        top = up;
    }
    return top;
}

// An item on another file system than the home trash goes to that file system's own trash:
// $topdir/.Trash/$uid when the administrator made a shared one, else $topdir/.Trash-$uid.
bool move_into_top_trash(const fs::path& item, dev_t device) {
    fs::path top = mount_top(item, device);
    std::string uid = std::to_string(static_cast<unsigned long>(getuid()));
    std::string relative = item.lexically_relative(top).string();
    struct stat st;
    fs::path shared = top / ".Trash";
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        if (move_into_trash(shared / uid, item, relative)) return true;
    }
    fs::path own = top / (".Trash-" + uid);
    if (!make_private_folder(own) || lstat(own.c_str(), &st) != 0 || st.st_uid != getuid()) {
        return false;
    }
    return move_into_trash(own, item, relative);
}

bool shell_delete(const fs::path& source) {
    std::error_code ec;
    fs::path item = fs::absolute(source, ec).lexically_normal();
    if (ec) return false;
    if (!item.has_filename()) item = item.parent_path();  // a trailing separator
    struct stat st;
    if (!item.has_relative_path() || lstat(item.c_str(), &st) != 0) return false;

    fs::path trash = home_trash();
    if (trash.empty()) return false;
    if (move_into_trash(trash, item, item.string())) return true;
    if (errno != EXDEV) return false;
    return move_into_top_trash(item, st.st_dev);
}

}  // namespace

bool shell_file_operation(ShellOperation operation, const fs::path& source,
                          const fs::path& destination) {
    if (operation == ShellOperation::Copy) return shell_copy(source, destination);
    return shell_delete(source);
}

}  // namespace platform

// [SECTION] Opening files and folders for the user

namespace platform {

namespace {

// Started in a session of its own with no standard handles of ours; nobody waits for it. True
// when it was started.
bool spawn_detached(const std::vector<std::string>& args) {
    SpawnOptions options;
    options.detached = true;
    return spawn_program(args, options) == 0;
}

}  // namespace

bool open_with_shell(const fs::path& path) {
    return spawn_detached({"xdg-open", path.string()});
}

// The editor variable is the user's own command (it may carry options); the path goes in as a
// separate argument, never into the command text.
bool open_in_notepad(const fs::path& path) {
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const char* editor = std::getenv(name);
        if (editor && editor[0]) {
            return spawn_detached(
                {"/bin/sh", "-c", std::string(editor) + " \"$1\"", "sh", path.string()});
        }
    }
    return open_with_shell(path);
}

}  // namespace platform
