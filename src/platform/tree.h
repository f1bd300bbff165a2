// Folder trees that hold the player's data: entries seen as they are (a link is a link, never
// the thing it names), removal that never leaves the tree through a link or junction, and the
// renames that make a change of several files one step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace platform {

enum class EntryKind { Missing, File, Folder, Link, Other };

struct EntryInfo {
    EntryKind kind = EntryKind::Missing;
    uint64_t size = 0;  // files only
};

// What the entry itself is, without following a link. On Windows a reparse point (symbolic
// link or junction, of a file or a folder) is a Link: MinGW's std::filesystem does not report
// folder links as links. Missing also when the entry cannot be asked about.
EntryInfo entry_info(const std::filesystem::path& path);

// The same, for decisions that must not take a failed question for an absent entry: Missing
// only when the system says that nothing has that name; nullopt when it cannot answer (an I/O
// error, a file system gone, no right to look).
std::optional<EntryInfo> checked_entry_info(const std::filesystem::path& path);

// The names of the entries directly inside a folder, in the file system's order; nullopt when
// it cannot be listed. Takes paths of any length on every system.
std::optional<std::vector<std::filesystem::path>> list_folder(const std::filesystem::path& folder);

// Removes a file, a link or a folder with everything in it. A link or junction is removed
// itself; what it points to is never entered. True when nothing of that name is left.
bool remove_tree(const std::filesystem::path& path);

// Renames a folder or file; fails when `to` exists already (a folder included, empty or not),
// so two processes can never both take one name. The folder of `to` is flushed afterwards.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames the file `from` over `to` in one step and flushes the change to the disk (the folder
// of `to` included).
bool move_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates `path` (it must not exist), writes the bytes and flushes them to the disk. On failure
// the file is removed again.
bool write_new_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// A temporary name beside `target` for a file that will be renamed over it:
// "<name>.<process id>.<counter>.tmp". The process id lets a later start tell the temporaries
// of a launcher that is gone.
std::filesystem::path temporary_name_for(const std::filesystem::path& target);

// The bytes in a new file under a temporary name beside `target` (a name taken by another
// writer's temporary is passed over); empty when no file could be written.
std::filesystem::path write_temporary_beside(const std::filesystem::path& target,
                                             std::span<const uint8_t> bytes);

// Creates one folder (its parent must exist); true when it made it. Takes any name the file
// system can hold, also one that ends in a space or a dot on Windows.
bool make_folder(const std::filesystem::path& path);

// Flushes every file and folder below `path` (and `path` itself) to the disk: on POSIX a file
// by fsync, a folder by one syncfs of its file system (the trees flushed are copies just made);
// FlushFileBuffers of each on Windows. Links are not followed. False when a file could not be
// flushed.
bool flush_tree(const std::filesystem::path& path);

// Flushes a folder's own entries (names, renames) to the disk. Windows has no such flush for
// every file system; where it has none this answers true.
bool flush_folder(const std::filesystem::path& folder);

// Gives `to` the permission bits (POSIX; the owner too when the process may) or the attributes
// (Windows: read-only, hidden, system, archive) of the file `from`. False when that failed.
bool copy_attributes(const std::filesystem::path& from, const std::filesystem::path& to);

// The folder that `path` names when `path` itself is a link to a folder (a symbolic link; on
// Windows also a junction), as a full path with every link resolved; empty for anything else,
// and when what the link names is not a folder.
std::filesystem::path folder_link_target(const std::filesystem::path& path);

// Copies a symbolic link as a link with the same target (POSIX); false where the system has
// no such copy (Windows).
bool copy_link(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform
