#include "saves/save_import.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/installation_lock.h"
#include "base/paths.h"
#include "base/state.h"
#include "platform/files.h"
#include "platform/fs.h"
#include "platform/game_process.h"
#include "platform/text.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/save_progress.h"
#include "saves/save_writes.h"

namespace fs = std::filesystem;

namespace {

const char* const kSaveFiles[] = {"Map.sav", "Pimlet.sav", "Player.sav"};

bool holds_save(const fs::path& folder) {
    for (const char* name : kSaveFiles) {
        if (!platform::is_file(join_path(folder, name))) return false;
    }
    return true;
}

uint64_t pimlet_write_time(const fs::path& folder) {
    std::optional<platform::FileInfo> info = platform::file_info(join_path(folder, "Pimlet.sav"));
    return info ? info->write_time : 0;
}

// True when `inner` is `outer` or lies below it. Compared by file identity, so letter case and
// links make no difference.
bool is_within(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    fs::path at = fs::canonical(inner, ec);
    if (ec) return false;
    for (;;) {
        if (fs::equivalent(at, outer, ec)) return true;
        fs::path up = at.parent_path();
        if (up == at || up.empty()) return false;
        at = up;
    }
}

// True when either folder lies in the other, so that the copies would read what they write. A
// save folder not made yet counts by its nearest existing parent.
bool overlaps(const fs::path& source, const fs::path& save_dir) {
    fs::path existing = save_dir;
    while (!platform::exists(existing) && existing.has_relative_path()) {
        existing = existing.parent_path();
    }
    return is_within(source, save_dir) || is_within(existing, source);
}

bool holds_anything(const fs::path& folder) {
    // Whatever cannot be listed counts as holding something: it is then backed up, or the
    // backup fails and nothing is removed.
    if (!platform::is_directory(folder)) return false;
    auto names = platform::list_folder(folder);
    return !names || !names->empty();
}

bool present_entry(const fs::path& path) {
    return platform::entry_info(path).kind != platform::EntryKind::Missing;
}

enum class Replaced { Done, Failed, Unfinished };

// A folder of the source that the import takes. A link is never one: it names what lies
// outside the chosen folder.
bool is_subfolder(const fs::path& path) {
    return platform::entry_info(path).kind == platform::EntryKind::Folder;
}

// What an import reads from the chosen folder at most, in entries, and how deep its folders
// may go. Its bytes are bounded by the room on the disk (room_refusal): a grown save with its
// face paints and photos reaches a few gigabytes.
constexpr size_t kImportEntryLimit = 100000;
constexpr int kImportDepthLimit = 32;

// What the disk keeps free after an import's copies, for the game and the system.
constexpr uint64_t kRoomReserve = uint64_t{64} << 20;

// A name the launcher keeps for itself: its commit record and the record's temporaries. Taken in
// with a save, one would be read as a change cut short.
// Compared without letter case: on Windows `vorrinlauncher.COMMIT` is the record's name.
bool is_launcher_name(std::string_view name) {
    const std::string_view record = kSaveCommitRecord;
    if (name.size() < record.size() ||
        !platform::equal_ignoring_ascii_case(name.substr(0, record.size()), record)) {
        return false;
    }
    return name.size() == record.size() || name[record.size()] == '.';
}

// The path of `path` below `source` with '/' between its names, for a line.
std::string shown_name(const fs::path& source, const fs::path& path) {
    std::string text = platform::path_to_utf8(path.lexically_relative(source));
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text.empty() || text == "." ? platform::path_to_utf8(path) : text;
}

struct SourceWalk {
    const fs::path& source;
    uint64_t bytes = 0;
    size_t entries = 0;
    std::string refusal;
};

// Checks one folder the import will copy, with everything below it: every entry must be a
// file or a folder of its own (a link is refused, whatever it names), none may carry the
// launcher's names, and the whole stays within the limits.
bool check_copied_folder(SourceWalk& walk, const fs::path& folder, int depth) {
    std::optional<std::vector<fs::path>> names = platform::list_folder(folder);
    if (!names) {
        walk.refusal = "The import failed: " + shown_name(walk.source, folder) +
                       " cannot be read. Nothing was changed.";
        return false;
    }
    for (const fs::path& name : *names) {
        const fs::path full = folder / name;
        if (is_launcher_name(platform::path_to_utf8(name))) {
            walk.refusal = "That save holds " + shown_name(walk.source, full) +
                           ", a name the launcher keeps for its own records: nothing was "
                           "imported.";
            return false;
        }
        platform::EntryInfo info = platform::entry_info(full);
        if (info.kind == platform::EntryKind::Link) {
            walk.refusal = "That save holds a link, " + shown_name(walk.source, full) +
                           ": only what lies inside the chosen folder is imported, so nothing "
                           "was.";
            return false;
        }
        walk.bytes += info.size;
        if (++walk.entries > kImportEntryLimit ||
            (info.kind == platform::EntryKind::Folder && depth >= kImportDepthLimit)) {
            walk.refusal =
                "That folder holds more than a save can (over 100000 files or 32 folder "
                "levels): nothing was imported.";
            return false;
        }
        if (info.kind == platform::EntryKind::Folder && !check_copied_folder(walk, full, depth + 1))
            return false;
    }
    return true;
}

// Why the save in `source` cannot be imported as it is; empty when it can. Only what the import
// copies counts: the three files and the folders beside them, whose bytes go to *bytes.
std::string check_source(const fs::path& source, uint64_t* bytes) {
    SourceWalk walk{source};
    for (const char* name : kSaveFiles) {
        const fs::path file = join_path(source, name);
        platform::EntryInfo info = platform::entry_info(file);
        if (info.kind != platform::EntryKind::File) {
            return "That save holds a link, " + std::string(name) +
                   ": only what lies inside the chosen folder is imported, so nothing was.";
        }
        walk.bytes += info.size;
    }
    std::optional<std::vector<fs::path>> names = platform::list_folder(source);
    if (!names) return "The import failed: the chosen folder cannot be read. Nothing was changed.";
    for (const fs::path& name : *names) {
        const fs::path full = source / name;
        platform::EntryKind kind = platform::entry_info(full).kind;
        // A link beside the save files would have been taken as a folder of the save.
        if (kind == platform::EntryKind::Link && platform::is_directory(full)) {
            return "That save holds a link, " + shown_name(source, full) +
                   ": only what lies inside the chosen folder is imported, so nothing was.";
        }
        if (kind != platform::EntryKind::Folder) continue;
        if (is_launcher_name(platform::path_to_utf8(name))) {
            return "That save holds " + shown_name(source, full) +
                   ", a name the launcher keeps for its own records: nothing was imported.";
        }
        if (!check_copied_folder(walk, full, 1)) return walk.refusal;
    }
    *bytes = walk.bytes;
    return {};
}

// Rounded up: what is needed is never shown as less.
uint64_t megabytes(uint64_t bytes) {
    return (bytes + (uint64_t{1} << 20) - 1) >> 20;
}

// Why the disk cannot take the import's copies; empty when it can, or when the system cannot
// say (the copies then fail on their own, before anything is changed). The backup goes to the
// saves folder, the new save beside the folder it replaces: on one disk unless the save is a
// link to a folder elsewhere. The old save goes only once the new one is in.
std::string room_refusal(const fs::path& backup_place, uint64_t backup_bytes,
                         const fs::path& save_place, uint64_t save_bytes, bool linked) {
    struct Need {
        const fs::path* place;
        uint64_t bytes;
    };
    std::vector<Need> needs;
    if (linked) {
        needs = {{&backup_place, backup_bytes}, {&save_place, save_bytes}};
    } else {
        needs = {{&backup_place, backup_bytes + save_bytes}};
    }
    for (const Need& need : needs) {
        std::optional<uint64_t> free = platform::available_bytes(*need.place);
        if (!free || need.bytes + kRoomReserve <= *free) continue;
        return "The disk has no room for that save: the backup and the new save need " +
               std::to_string(megabytes(need.bytes + kRoomReserve)) + " MB and " +
               std::to_string(*free >> 20) + " MB are free. Nothing was imported.";
    }
    return {};
}

// Fills `fresh` with the save the import makes: the three files and every folder of `source`,
// and the loose files of the current save beside them. On failure *failed names the entry of
// the source that could not be copied, when that is known.
bool fill_new_save(const fs::path& source, const fs::path& save_dir, const fs::path& fresh,
                   fs::path* failed) {
    for (const char* name : kSaveFiles) {
        if (!platform::copy_file_replacing(join_path(source, name), join_path(fresh, name))) {
            *failed = join_path(source, name);
            return false;
        }
        save_write_step();
    }
    // Every folder of the source arrives, whatever its name ("Ugc " included), or the import
    // fails: the listing and the copies see each entry as it is named.
    std::optional<std::vector<fs::path>> names = platform::list_folder(source);
    if (!names) return false;
    for (const fs::path& name : *names) {
        if (!is_subfolder(source / name)) continue;
        if (!copy_folder_contents(source / name, fresh / name, failed)) return false;
        // A link put in after the check would have been copied as a link: it never stays.
        if (holds_a_link(fresh / name)) return false;
        save_write_step();
    }
    if (!platform::is_directory(save_dir)) return true;
    names = platform::list_folder(save_dir);
    if (!names) return false;
    for (const fs::path& name : *names) {
        const fs::path from = save_dir / name;
        const std::string text = platform::path_to_utf8(name);
        bool replaced = text == kSaveCommitRecord;
        for (const char* save_file : kSaveFiles)
            replaced = replaced || text == save_file;
        // A name the new save already holds (a link where the new save has its Ugc folder) is
        // the new save's; the old entry stays in the backup.
        if (replaced || is_subfolder(from) || present_entry(fresh / name)) continue;
        bool copied = true;
        switch (platform::entry_info(from).kind) {
            case platform::EntryKind::File:
                copied = platform::copy_file_replacing(from, fresh / name);
                break;
            case platform::EntryKind::Link:
                copied =
                    platform::copy_link(from, fresh / name) ||
                    (platform::is_file(from) && platform::copy_file_replacing(from, fresh / name));
                break;
            case platform::EntryKind::Missing:
            case platform::EntryKind::Folder:
            case platform::EntryKind::Other:
                break;
        }
        if (!copied) return false;
    }
    return true;
}

Replaced swap_in_save(const fs::path& source, const fs::path& target, fs::path* failed);

// Puts the imported save in place of the current one as one step: it is made whole and flushed
// beside the save, then swapped in under a record. Where `userdata/save` is a link to a folder
// elsewhere (a synced save), the link stays and the folder it names is replaced the same way,
// with the record beside that folder: the new save lies where the link points.
// The folder the swap replaces: `save_dir`, or the folder a link names (`userdata` itself may
// be the link: the swap then works in the folder it names).
fs::path swap_target(const fs::path& save_dir) {
    const fs::path behind_userdata = platform::folder_link_target(save_dir.parent_path());
    const fs::path behind_link = platform::folder_link_target(save_dir);
    return !behind_link.empty()      ? behind_link
           : behind_userdata.empty() ? save_dir
                                     : join_path(behind_userdata, "save");
}

Replaced replace_save(const fs::path& source, const fs::path& save_dir, fs::path* failed) {
    const fs::path userdata = save_dir.parent_path();
    if (!platform::create_directories(userdata)) return Replaced::Failed;
    const fs::path target = swap_target(save_dir);
    const bool linked = target != save_dir;
    if (linked && !note_linked_swap(SaveChange::SaveImport, target.parent_path()))
        return Replaced::Failed;
    Replaced replaced = swap_in_save(source, target, failed);
    if (linked && replaced != Replaced::Unfinished) forget_linked_swap();
    return replaced;
}

// The staged swap of `target` (a plain folder, or the one a link names) for the new save.
Replaced swap_in_save(const fs::path& source, const fs::path& target, fs::path* failed) {
    SaveWriteSet writes(target.parent_path());
    fs::path fresh = writes.stage_folder(target);
    if (fresh.empty() || !fill_new_save(source, target, fresh, failed)) return Replaced::Failed;
    // The game's journal belongs to the save that goes; cleared just before the new one goes in.
    clear_save_journal();
    switch (writes.commit()) {
        case SaveWriteSet::Commit::Done:
            return Replaced::Done;
        case SaveWriteSet::Commit::NotWritten:
            return Replaced::Failed;
        case SaveWriteSet::Commit::Unfinished:
            return Replaced::Unfinished;
    }
    return Replaced::Failed;
}

// The save may have changed: the facts are read again.
Outcome ended(std::string line, bool ok) {
    return Outcome::said_and_refreshed(std::move(line), ok);
}

Outcome import_work(const fs::path& source) {
    const PathSet& p = paths();
    fs::path save_dir = join_path(p.userdata_dir, "save");
    InstallationLock lock;
    if (!lock.held()) return Outcome::said(lock.refusal(), false);
    // A change that a crash cut short and that cannot be finished now would be carried out
    // later over the imported save.
    if (settle_player_data().found == SettleFound::Stuck) return ended(kSaveUnsettled, false);
    // Links, the launcher's own names and a size past the limits are refused before anything
    // is backed up or changed.
    uint64_t source_bytes = 0;
    if (std::string refusal = check_source(source, &source_bytes); !refusal.empty())
        return ended(refusal, false);
    // What stands in the record's place after the settle is not the launcher's: the swap
    // could never be made, and a backup would be made for nothing.
    if (std::string in_way = record_place_taken(swap_target(save_dir).parent_path());
        !in_way.empty()) {
        return ended("Nothing was imported: " + in_way, false);
    }
    // Whatever `userdata` holds is backed up before anything is removed: the journal files
    // alone are the player's too.
    bool had_files = holds_anything(p.userdata_dir);
    const fs::path sources[] = {p.userdata_dir, source};
    begin_save_progress(had_files ? std::span(sources) : std::span(sources).subspan(1));
    const uint64_t counted = save_progress().bytes_total;
    const fs::path target = swap_target(save_dir);
    if (std::string no_room =
            room_refusal(p.saves_dir, counted > source_bytes ? counted - source_bytes : 0,
                         target.parent_path(), source_bytes, target != save_dir);
        !no_room.empty()) {
        return ended(no_room, false);
    }
    bool backed_up = !had_files || make_backup("before_import");
    fs::path failed;
    Replaced replaced = backed_up ? replace_save(source, save_dir, &failed) : Replaced::Failed;
    bool ok = replaced == Replaced::Done;
    // A file that could not be copied (a name the system refuses) is named in the line.
    std::string which;
    if (!failed.empty()) {
        which = " ";
        which += shown_name(source, failed);
        which += " could not be copied.";
    }
    if (replaced == Replaced::Unfinished) {
        return ended(
            "The import could not be finished: the launcher finishes it when it starts "
            "next. Your previous save is in the backups.",
            ok);
    }
    if (!backed_up) {
        // Nothing was removed, and no backup holds the save: the line must not send the player
        // to the backups for it.
        return ended("The save could not be backed up: nothing was changed.", ok);
    }
    if (had_files) {
        return ended(ok ? "Save imported. Your previous save is in the backups."
                     : which.empty()
                         ? "The import failed: your previous save is in the backups."
                         : "The import failed:" + which + " Your previous save is in the backups.",
                     ok);
    }
    return ended(ok              ? "Save imported."
                 : which.empty() ? "The import failed."
                                 : "The import failed:" + which,
                 ok);
}

}  // namespace

fs::path find_save_folder(const fs::path& folder, int depth) {
    if (holds_save(folder)) return folder;
    if (depth <= 0) return {};
    fs::path best;
    uint64_t best_time = 0;
    for (const fs::path& sub : subfolders(folder)) {
        // A save behind a link lies outside the chosen folder.
        if (platform::entry_info(sub).kind != platform::EntryKind::Folder) continue;
        fs::path found = find_save_folder(sub, depth - 1);
        if (found.empty()) continue;
        uint64_t time = pimlet_write_time(found);
        if (best.empty() || time > best_time) {
            best = found;
            best_time = time;
        }
    }
    return best;
}

SavePlan prepare_save_import(LauncherState& state, const fs::path& folder) {
    if (state.game_process.running() || platform::game_running_anywhere()) {
        return {{}, Outcome::said("Close the game before importing a save.", false)};
    }
    fs::path source = find_save_folder(folder, 3);
    if (source.empty()) {
        return {{},
                Outcome::said("No save there: the folder needs Map.sav, Pimlet.sav and Player.sav.",
                              false)};
    }
    // The current save copied over itself, or a save whose folders hold the current one, would
    // destroy what the import copies.
    if (overlaps(source, join_path(paths().userdata_dir, "save"))) {
        return {{},
                Outcome::said("That folder overlaps the current save: choose another one.", false)};
    }
    // A synced save whose drive is not there, or a link to itself: nothing to back up and
    // nowhere to put the new save.
    const fs::path userdata = paths().userdata_dir;
    for (const fs::path& linked : {userdata, join_path(userdata, "save")}) {
        if (platform::entry_info(linked).kind == platform::EntryKind::Link &&
            platform::folder_link_target(linked).empty()) {
            return {{},
                    Outcome::said(platform::path_to_utf8(linked) +
                                      " is a link that leads to no folder (the folder it "
                                      "names may be on a drive that is not there): nothing "
                                      "was imported.",
                                  false)};
        }
    }
    return {SaveJob([source] { return import_work(source); }), {}};
}

Outcome import_save(LauncherState& state, const fs::path& folder) {
    SavePlan plan = prepare_save_import(state, folder);
    return plan.job ? plan.job() : plan.refused;
}
