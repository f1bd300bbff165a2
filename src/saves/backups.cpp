#include "saves/backups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "base/installation_lock.h"
#include "base/paths.h"
#include "platform/files.h"
#include "platform/fs.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/tree.h"
#include "saves/copy_count.h"
#include "saves/save_writes.h"

namespace fs = std::filesystem;

namespace {

const char kCutShortImportFinished[] = "An avatar import that was cut short is now finished.";
const char kCutShortImportDamaged[] =
    "The record of an unfinished avatar import was damaged: the save is as it was before that "
    "import, which the backups also hold.";
const char kCutShortSaveImportFinished[] = "A save import that was cut short is now finished.";
const char kCutShortRestoreFinished[] = "A restore that was cut short is now finished.";
const char kCutShortSaveImportUndone[] =
    "A save import that was cut short was undone: the save is as it was before it.";
const char kCutShortRestoreUndone[] =
    "A restore that was cut short was undone: the save is as it was before it.";
const char kCutShortSaveImportDamaged[] =
    "The record of an unfinished save import was damaged: the save is as it was before that "
    "import, which the backups also hold.";
const char kCutShortRestoreDamaged[] =
    "The record of an unfinished restore was damaged: the save is as it was before that "
    "restore, which the backups also hold.";
const char kCutShortImportUndone[] =
    "An avatar import that was cut short was undone: the save is as it was before it.";
const char kCutShortImportLost[] =
    "An avatar import that was cut short could not be finished: a file it had written is gone, "
    "so the save may hold part of it. The backups hold the save from before it.";
const char kCutShortSaveImportLost[] =
    "A save import that was cut short could not be finished: a file it had written is gone, so "
    "the save may hold part of it. The backups hold the save from before it.";
const char kCutShortRestoreLost[] =
    "A restore that was cut short could not be finished: a file it had written is gone, so the "
    "save may hold part of it. The backups hold the save from before it.";
const char kCutShortStuck[] =
    "A change of the save that was cut short cannot be finished yet: close every program that "
    "uses the save, then start the launcher again.";

}  // namespace

// [SECTION] Measuring and listing

namespace {

// Listing goes through list_folder everywhere here: MinGW's directory iterator cannot open a
// folder past MAX_PATH, and a save that looked empty there would be replaced without a backup.
void measure_into(const fs::path& folder, FolderMeasure& m) {
    auto names = platform::list_folder(folder);
    if (!names) return;
    for (const fs::path& name : *names) {
        const fs::path full = folder / name;
        // A link to a folder is not entered, as before; a link to a file counts as the file.
        if (platform::entry_info(full).kind == platform::EntryKind::Folder) {
            measure_into(full, m);
            continue;
        }
        std::optional<platform::FileInfo> info = platform::file_info(full);
        if (!info || !info->is_regular) continue;
        m.bytes += static_cast<int64_t>(info->size);
        m.newest_write_time = std::max(m.newest_write_time, info->write_time);
    }
}

}  // namespace

FolderMeasure measure_folder(const fs::path& folder) {
    FolderMeasure m;
    measure_into(folder, m);
    return m;
}

namespace {

std::string format_file_time_as(const char* format, uint64_t file_time) {
    int64_t units = static_cast<int64_t>(file_time - platform::kFileTimeOfUnixEpoch);
    int64_t seconds = units / static_cast<int64_t>(platform::kFileTimeUnitsPerSecond);
    return platform::format_local_time(format, seconds, 32);
}

}  // namespace

std::string format_file_time(uint64_t file_time) {
    return format_file_time_as("%b %d, %H:%M", file_time);
}

std::string format_file_time_with_seconds(uint64_t file_time) {
    return format_file_time_as("%b %d, %H:%M:%S", file_time);
}

std::vector<fs::path> subfolders(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const fs::path& name : platform::list_folder(folder).value_or(std::vector<fs::path>{})) {
        if (platform::is_directory(folder / name)) found.push_back(folder / name);
    }
    return found;
}

namespace {

// "backup_YYYYmmdd_HHMMSS": the part of a backup's name that carries its time.
constexpr size_t kStampLength = 22;

bool has_stamp(std::string_view name) {
    if (name.size() < kStampLength || !name.starts_with("backup_")) return false;
    for (size_t i = 7; i < kStampLength; ++i) {
        bool digit = name[i] >= '0' && name[i] <= '9';
        if (i == 15 ? name[i] != '_' : !digit) return false;
    }
    return true;
}

// The order of a backup among those of its second: a name ending in "_<n>" is the n-th, any
// other the first (numbers are handed out across every kind: see next_sequence).
uint64_t sequence_of(std::string_view name) {
    if (!has_stamp(name)) return 1;
    std::string_view rest = name.substr(kStampLength);
    size_t cut = rest.rfind('_');
    if (cut == std::string_view::npos) return 1;
    std::string_view digits = rest.substr(cut + 1);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return 1;
    }
    return std::stoull(std::string(digits));
}

struct BackupKey {
    uint64_t made = 0;  // the order it was made in, from the order record; 0 when not there
    std::string stamp;  // the stamp, or the whole name when it has none
    uint64_t sequence;
    std::string name;
};

// One past the highest number that a backup of this second holds, of whatever kind, so that
// the newest of a second always sorts first.
uint64_t next_sequence(const fs::path& saves_dir, std::string_view stamp) {
    uint64_t highest = 0;
    for (const fs::path& entry :
         platform::list_folder(saves_dir).value_or(std::vector<fs::path>{})) {
        std::string name = platform::path_to_utf8(entry);
        if (!has_stamp(name) || std::string_view(name).substr(0, kStampLength) != stamp) continue;
        highest = std::max(highest, sequence_of(name));
    }
    return highest + 1;
}

// The order record: "<number> <folder name>" per line, the number growing by one with every
// backup made. The names' stamps are local time, which goes back at the end of daylight saving
// or when the clock is set back; the record's numbers never do.
constexpr char kOrderRecordName[] = ".backup_order";
constexpr size_t kOrderRecordLimit = 4 << 20;

std::map<std::string, uint64_t> read_order_record(const fs::path& saves_dir) {
    std::map<std::string, uint64_t> order;
    std::vector<uint8_t> bytes;
    if (!platform::read_file(join_path(saves_dir, kOrderRecordName), kOrderRecordLimit, bytes))
        return order;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!text.empty()) {
        size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        size_t space = line.find(' ');
        if (space == 0 || space == std::string_view::npos || space > 18) continue;
        std::string_view digits = line.substr(0, space);
        std::string_view name = line.substr(space + 1);
        if (digits.find_first_not_of("0123456789") != std::string_view::npos || name.empty())
            continue;
        uint64_t number = std::stoull(std::string(digits));
        uint64_t& kept = order[std::string(name)];
        kept = std::max(kept, number);
    }
    return order;
}

}  // namespace

bool record_backup_order(const fs::path& saves_dir, std::string_view folder_name) {
    std::map<std::string, uint64_t> order = read_order_record(saves_dir);
    uint64_t next = 1;
    for (const auto& [name, number] : order)
        next = std::max(next, number + 1);
    std::vector<std::pair<uint64_t, std::string>> lines;
    for (const auto& [name, number] : order) {
        // Names whose folder has gone are dropped, so the record stays as long as the list.
        if (name == folder_name ||
            platform::entry_info(join_path(saves_dir, name)).kind == platform::EntryKind::Missing)
            continue;
        lines.emplace_back(number, name);
    }
    lines.emplace_back(next, std::string(folder_name));
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& [number, name] : lines)
        text.append(std::to_string(number)).append(" ").append(name).append("\n");
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    return platform::replace_file_atomically(join_path(saves_dir, kOrderRecordName),
                                             {data, text.size()});
}

std::vector<fs::path> list_backups(const fs::path& saves_dir) {
    std::vector<fs::path> backups;
    for (const fs::path& folder : subfolders(saves_dir)) {
        std::string name = platform::path_to_utf8(folder.filename());
        if (name.size() >= 7 && name.starts_with("backup_")) backups.push_back(folder);
    }
    // Newest first: in the order they were made, as the record has it; then those it does not
    // know (made before it was kept, or put there by hand) by the stamp, then by the number
    // within its second; of two equal ones (made elsewhere) the longer name, one with a kind,
    // comes first.
    const std::map<std::string, uint64_t> order = read_order_record(saves_dir);
    std::vector<std::pair<BackupKey, fs::path>> keyed;
    for (fs::path& folder : backups) {
        std::string name = platform::path_to_utf8(folder.filename());
        auto made = order.find(name);
        BackupKey key{made == order.end() ? 0 : made->second,
                      has_stamp(name) ? name.substr(0, kStampLength) : name, sequence_of(name),
                      name};
        keyed.emplace_back(std::move(key), std::move(folder));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.made != b.first.made) return a.first.made > b.first.made;
        if (a.first.stamp != b.first.stamp) return a.first.stamp > b.first.stamp;
        if (a.first.sequence != b.first.sequence) return a.first.sequence > b.first.sequence;
        return a.first.name > b.first.name;
    });
    backups.clear();
    for (auto& [key, folder] : keyed)
        backups.push_back(std::move(folder));
    return backups;
}

BackupNameParts backup_name_parts(std::string_view name) {
    BackupNameParts parts;
    if (!has_stamp(name)) return parts;
    parts.stamped = true;
    parts.stamp = std::string(name.substr(7, kStampLength - 7));
    parts.number = sequence_of(name);
    std::string_view rest = name.substr(kStampLength);
    size_t cut = rest.rfind('_');
    if (cut != std::string_view::npos && cut + 1 < rest.size() && rest.size() - cut - 1 <= 9 &&
        rest.find_first_not_of("0123456789", cut + 1) == std::string_view::npos) {
        rest = rest.substr(0, cut);
    }
    if (rest.starts_with('_')) rest.remove_prefix(1);
    parts.kind = std::string(rest);
    return parts;
}

int32_t count_line_feeds(const fs::path& file) {
    if (!platform::is_file(file)) return 0;  // a FIFO would never end
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    int32_t count = 0;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        count += static_cast<int32_t>(std::count(buffer, buffer + in.gcount(), '\n'));
    }
    return count;
}

// [SECTION] Copies, backups and restore

namespace {

// A working backup's name: never listed (it does not begin with "backup_"), and it carries the
// process that writes it, so that a start finds those that a crash left.
constexpr std::string_view kWorkingPrefix = ".partial_";

void remove_partial_backups(const fs::path& saves_dir) {
    const uint32_t self = platform::current_process_id();
    std::vector<fs::path> doomed;
    for (const fs::path& entry :
         platform::list_folder(saves_dir).value_or(std::vector<fs::path>{})) {
        std::string name = platform::path_to_utf8(entry);
        if (!name.starts_with(kWorkingPrefix)) continue;
        std::string_view rest = std::string_view(name).substr(kWorkingPrefix.size());
        std::string_view pid = rest.substr(0, rest.find('_'));
        if (pid.empty() || pid.size() > 10 ||
            pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        uint64_t owner = std::stoull(std::string(pid));
        // A launcher that still runs may be copying into its own.
        if (owner == self || owner > 0xFFFFFFFFu ||
            !platform::process_exists(static_cast<uint32_t>(owner)))
            doomed.push_back(saves_dir / entry);
    }
    for (const fs::path& folder : doomed)
        platform::remove_tree(folder);
}

bool copy_entries(const fs::path& source, const fs::path& destination, fs::path* failed);

// Copies one entry: a file replacing what is there, a folder with everything in it, a link as a
// link where the system can. On failure *failed, when given, names what could not be copied.
bool copy_entry(const fs::path& from, const fs::path& to, fs::path* failed) {
    bool copied = true;
    switch (platform::entry_info(from).kind) {
        case platform::EntryKind::File:
            copied = platform::copy_file_replacing(from, to);
            break;
        case platform::EntryKind::Folder:
            // make_folder takes every name the source can hold ("Ugc " on Windows too).
            if (platform::entry_info(to).kind != platform::EntryKind::Folder &&
                !platform::make_folder(to)) {
                copied = false;
            } else {
                return copy_entries(from, to, failed);  // *failed names the entry inside
            }
            break;
        case platform::EntryKind::Link:
            copied = platform::copy_link(from, to);
            break;
        case platform::EntryKind::Missing:
            copied = false;
            break;
        case platform::EntryKind::Other:
            break;
    }
    if (!copied && failed) *failed = from;
    return copied;
}

// Copies every entry of `source` into the existing folder `destination`.
bool copy_entries(const fs::path& source, const fs::path& destination, fs::path* failed) {
    std::optional<std::vector<fs::path>> names = platform::list_folder(source);
    if (!names) {
        if (failed) *failed = source;
        return false;
    }
    for (const fs::path& name : *names) {
        if (!copy_entry(source / name, destination / name, failed)) return false;
    }
    return true;
}

fs::path save_dir() {
    return join_path(paths().userdata_dir, "save");
}

constexpr size_t kSlice = 64 * 1024;  // per read when files are compared or digested

}  // namespace

std::optional<platform::Sha256Digest> file_digest(const fs::path& file) {
    std::FILE* in = platform::open_file(file, "rb");
    if (!in) return std::nullopt;
    platform::Sha256 hash;
    std::unique_ptr<char[]> buffer(new char[kSlice]);
    bool ok = hash.ok();
    while (ok) {
        size_t got = std::fread(buffer.get(), 1, kSlice, in);
        ok = hash.update(buffer.get(), got);
        if (got < kSlice) break;
    }
    ok = ok && !std::ferror(in);
    std::fclose(in);
    platform::Sha256Digest digest{};
    if (!ok || !hash.finish(digest)) return std::nullopt;
    return digest;
}

namespace {

bool same_bytes(const fs::path& a, const fs::path& b) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> one(platform::open_file(a, "rb"), std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> two(platform::open_file(b, "rb"), std::fclose);
    if (!one || !two) return false;
    // Small enough to come from the heap's free lists: fresh pages for every file cost more
    // than the reading.
    std::unique_ptr<char[]> x(new char[kSlice]), y(new char[kSlice]);
    for (;;) {
        size_t got_x = std::fread(x.get(), 1, kSlice, one.get());
        size_t got_y = std::fread(y.get(), 1, kSlice, two.get());
        if (got_x != got_y || std::memcmp(x.get(), y.get(), got_x) != 0) return false;
        if (got_x < kSlice) return !std::ferror(one.get()) && !std::ferror(two.get());
    }
}

}  // namespace

bool copy_holds_everything(const fs::path& source, const fs::path& copy, const CopyDigests* copied,
                           fs::path* missing) {
    std::optional<std::vector<fs::path>> names = platform::list_folder(source);
    std::optional<std::vector<fs::path>> held = platform::list_folder(copy);
    if (!names || !held) {
        if (missing) *missing = source;
        return false;
    }
    // The first entry the copy lacks, for the caller's line.
    const auto lacks = [&](const fs::path& entry) {
        if (missing && missing->empty()) *missing = entry;
        return false;
    };
    // By the names the copy's folder lists, not by asking for each: a case-blind folder answers
    // for map.sav with Map.sav.
    std::set<fs::path> in_copy(held->begin(), held->end());
    for (const fs::path& name : *names) {
        const fs::path from_path = source / name;
        const fs::path to_path = copy / name;
        platform::EntryInfo from = platform::entry_info(from_path);
        if (from.kind == platform::EntryKind::Other) continue;
        if (from.kind == platform::EntryKind::Missing || !in_copy.contains(name))
            return lacks(from_path);
        platform::EntryInfo to = platform::entry_info(to_path);
        switch (from.kind) {
            case platform::EntryKind::File: {
                // By content: a twin of the same size written over this file's copy, or bytes
                // lost on the way, keep the size.
                if (to.kind != platform::EntryKind::File) return lacks(from_path);
                auto handed =
                    copied != nullptr ? copied->find(from_path) : CopyDigests::const_iterator{};
                if (copied != nullptr && handed != copied->end()) {
                    std::optional<platform::Sha256Digest> got = file_digest(to_path);
                    if (!got || *got != handed->second) return lacks(from_path);
                } else if (to.size != from.size || !same_bytes(from_path, to_path)) {
                    // Without a digest from the copy the two are read side by side: half the
                    // reading of two digests, and no hashing.
                    return lacks(from_path);
                }
                break;
            }
            case platform::EntryKind::Folder:
                if (to.kind != platform::EntryKind::Folder) return lacks(from_path);
                if (!copy_holds_everything(from_path, to_path, copied, missing)) return false;
                break;
            case platform::EntryKind::Link:
            case platform::EntryKind::Missing:
            case platform::EntryKind::Other:
                break;
        }
    }
    return true;
}

bool holds_a_link(const fs::path& folder) {
    for (const fs::path& name : platform::list_folder(folder).value_or(std::vector<fs::path>{})) {
        platform::EntryKind kind = platform::entry_info(folder / name).kind;
        if (kind == platform::EntryKind::Link) return true;
        if (kind == platform::EntryKind::Folder && holds_a_link(folder / name)) return true;
    }
    return false;
}

namespace {

// The note of a swap behind a link: in the build folder, the change's kind and the folder that
// holds its record, one line each. It stands from before the swap's first step until the swap
// is over, so a start after a crash finds the record even while the link names nothing.
constexpr char kLinkedSwapNote[] = "VorrinLauncher.linked";

fs::path linked_swap_note() {
    return join_path(paths().build_dir, kLinkedSwapNote);
}

// "restore+": a restore whose first step, the save behind the link, is done.
std::optional<std::pair<fs::path, SaveChange>> read_linked_swap_note(bool* first_step_done) {
    std::vector<uint8_t> bytes;
    if (!platform::read_file(linked_swap_note(), 64 * 1024, bytes)) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t eol = text.find('\n');
    if (eol == std::string_view::npos || !text.ends_with('\n')) return std::nullopt;
    const std::string_view kind = text.substr(0, eol);
    const std::string_view folder = text.substr(eol + 1, text.size() - eol - 2);
    *first_step_done = kind == "restore+";
    if (folder.empty() || (kind != "import" && kind != "restore" && !*first_step_done))
        return std::nullopt;
    return std::pair{platform::utf8_to_path(folder),
                     kind == "import" ? SaveChange::SaveImport : SaveChange::Restore};
}

}  // namespace

bool note_linked_swap(SaveChange change, const fs::path& record_folder, bool first_step_done) {
    const char* kind = change == SaveChange::SaveImport ? "import"
                       : first_step_done                ? "restore+"
                                                        : "restore";
    const std::string text =
        std::string(kind) + "\n" + platform::path_to_utf8(record_folder) + "\n";
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    return platform::replace_file_atomically(linked_swap_note(), {data, text.size()});
}

void forget_linked_swap() {
    platform::remove_file(linked_swap_note());
}

SettleReport settle_player_data() {
    // A launcher that holds the installation is in the middle of its own change, which it
    // finishes itself: settling under it would race its renames.
    InstallationLock lock(0);
    if (!lock.held()) return {};
    const PathSet& p = paths();
    SettleReport report;
    // Outermost first: a restore puts a whole `userdata` in place, with whatever it holds. A
    // folder behind a link (a synced save) is swapped with its record beside it, where the
    // link names it; that folder is the player's own, settled only while the note says a swap
    // works there.
    std::vector<std::pair<fs::path, SaveChange>> places = {{p.build_dir, SaveChange::Restore}};
    bool first_step_done = false;
    const auto linked = read_linked_swap_note(&first_step_done);
    if (linked) places.push_back(*linked);
    places.emplace_back(p.userdata_dir, SaveChange::SaveImport);
    places.emplace_back(save_dir(), SaveChange::AvatarImport);
    for (const auto& [folder, change] : places) {
        SettleFound found = SettleFound::Nothing;
        settle_save_writes(folder, &found);
        if (found != SettleFound::Nothing && report.found == SettleFound::Nothing) {
            report = {found, change};
        } else if (found != SettleFound::Nothing && found != report.found) {
            // Two steps of one change (a restore behind a linked save) that ended apart: the
            // save holds part of it.
            report.found = SettleFound::Lost;
        }
        // What lies inside a folder whose change cannot be finished is not touched either.
        if (found == SettleFound::Stuck) {
            report = {found, change};
            return report;
        }
    }
    // The restore's second step never took effect, but its first one did.
    if (first_step_done && report.found == SettleFound::Undone) report.found = SettleFound::Lost;
    if (linked) forget_linked_swap();
    remove_partial_backups(p.saves_dir);
    // What a cut-short atomic replace left of the launcher's own files, by their names only.
    const std::string order_name = kOrderRecordName;
    const std::string_view order[] = {order_name};
    remove_stale_replace_temporaries(p.saves_dir, order);
    const std::string settings[] = {platform::path_to_utf8(p.graphics_ini.filename()),
                                    platform::path_to_utf8(p.launcher_ini.filename()),
                                    platform::path_to_utf8(p.controllers_ini.filename())};
    const std::string_view settings_names[] = {settings[0], settings[1], settings[2]};
    remove_stale_replace_temporaries(p.graphics_ini.parent_path(), settings_names);
    return report;
}

std::string settle_message(const SettleReport& report) {
    const bool avatar = report.change == SaveChange::AvatarImport;
    const bool import = report.change == SaveChange::SaveImport;
    switch (report.found) {
        case SettleFound::Finished:
            return avatar   ? kCutShortImportFinished
                   : import ? kCutShortSaveImportFinished
                            : kCutShortRestoreFinished;
        case SettleFound::DamagedRecord:
            return avatar   ? kCutShortImportDamaged
                   : import ? kCutShortSaveImportDamaged
                            : kCutShortRestoreDamaged;
        case SettleFound::Undone:
            return avatar   ? kCutShortImportUndone
                   : import ? kCutShortSaveImportUndone
                            : kCutShortRestoreUndone;
        case SettleFound::Lost:
            return avatar   ? kCutShortImportLost
                   : import ? kCutShortSaveImportLost
                            : kCutShortRestoreLost;
        case SettleFound::Stuck:
            return kCutShortStuck;
        case SettleFound::Nothing:
            break;
    }
    return {};
}

bool settle_ok(const SettleReport& report) {
    return report.found == SettleFound::Finished || report.found == SettleFound::Undone;
}

bool copy_folder_contents(const fs::path& source, const fs::path& destination, fs::path* failed) {
    if (failed) failed->clear();
    // The last folder is made by name as it is ("Ugc " too), its parents the usual way.
    if (platform::entry_info(destination).kind != platform::EntryKind::Folder &&
        (!platform::create_directories(destination.parent_path()) ||
         !platform::make_folder(destination)))
        return false;
    // "All entries" of a missing folder matches nothing, which the shell may report as a
    // success; an empty folder has nothing to copy, which it may report as a failure.
    std::optional<std::vector<fs::path>> entries = platform::list_folder(source);
    if (!entries) {
        if (failed) *failed = source;
        return false;
    }
    if (entries->empty()) return true;
    auto before = platform::list_folder(destination);
    const bool was_empty = before && before->empty();
    // The launcher's own copy, file by file with the system's copy call (its progress counted),
    // and the check decide. Where it cannot copy an entry (a link on Windows, where no link can
    // be made), the shell's copy is tried: its word is not enough either (it has been seen to
    // answer success for a copy that left out a file it could not open, and to put "Ugc " in
    // as "Ugc"), so the check decides again.
    fs::path own_failed;
    const SaveProgress counted_before = counted_save_progress();
    if (copy_entries(source, destination, &own_failed) &&
        copy_holds_everything(source, destination, nullptr, &own_failed)) {
        return true;
    }
    // What the first copy put into a folder that was empty before is not the source's: it goes.
    if (was_empty) {
        for (const fs::path& name :
             platform::list_folder(destination).value_or(std::vector<fs::path>{})) {
            platform::remove_tree(destination / name);
        }
    }
    fs::path shell_failed;
    if (platform::shell_file_operation(platform::ShellOperation::Copy, join_path(source, "*"),
                                       destination) &&
        copy_holds_everything(source, destination, nullptr, &shell_failed)) {
        // The shell reports no file as it copies: what it carried counts once it is checked.
        count_tree_copied(source, counted_before);
        return true;
    }
    if (failed) *failed = own_failed.empty() ? shell_failed : own_failed;
    return false;
}

namespace {

// The player data as a backup holds it: `userdata`'s entries, where `save` is a link to a
// folder elsewhere (a synced save) the files that folder holds, never the link alone, which
// would point at the save it was to keep.
bool copy_player_data(const fs::path& userdata, const fs::path& work) {
    const fs::path linked_save = platform::folder_link_target(join_path(userdata, "save"));
    // A link that names no folder (a synced drive not there, a loop) holds no save to back up.
    if (linked_save.empty() &&
        platform::entry_info(join_path(userdata, "save")).kind == platform::EntryKind::Link)
        return false;
    if (linked_save.empty()) return copy_folder_contents(userdata, work);
    if (!platform::create_directories(work)) return false;
    std::optional<std::vector<fs::path>> names = platform::list_folder(userdata);
    if (!names) return false;
    for (const fs::path& name : *names) {
        const fs::path to = work / name;
        const bool copied = platform::path_to_utf8(name) == "save"
                                ? copy_folder_contents(linked_save, to)
                                : copy_entry(userdata / name, to, nullptr);
        if (!copied) return false;
    }
    return copy_holds_everything(userdata, work);
}

}  // namespace

bool make_backup(std::string_view kind) {
    const PathSet& p = paths();
    InstallationLock lock;
    if (!lock.held()) return false;
    if (!platform::is_directory(p.userdata_dir)) return false;
    std::string name =
        platform::format_local_time("backup_%Y%m%d_%H%M%S", platform::unix_now(), 64);
    if (name.empty()) return false;
    const std::string stamp = name;
    if (!kind.empty()) {
        name += "_";
        name += kind;
    }
    // The copy goes to a working folder first and takes its name only once it is checked, so a
    // listed backup is always whole.
    static unsigned counter = 0;
    fs::path work = join_path(p.saves_dir, std::string(kWorkingPrefix) +
                                               std::to_string(platform::current_process_id()) +
                                               "_" + std::to_string(counter++));
    platform::remove_tree(work);
    // Every file and folder of the copy is on the disk before the rename names it a backup.
    if (!copy_player_data(p.userdata_dir, work) || !platform::flush_tree(work)) {
        platform::remove_tree(work);
        return false;
    }
    // A second backup in the same second gets a number of its own: copying into the first one
    // would overwrite the older save it holds. The rename never replaces, so two launchers at
    // once cannot take the same name either.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        uint64_t n = next_sequence(p.saves_dir, stamp);
        std::string folder_name = n == 1 ? name : name + "_" + std::to_string(n);
        fs::path folder = join_path(p.saves_dir, folder_name);
        if (platform::entry_info(folder).kind != platform::EntryKind::Missing) continue;
        // Its place in the list is recorded before it appears: a backup that fails to record it
        // is still made, listed below the recorded ones.
        record_backup_order(p.saves_dir, folder_name);
        if (platform::rename_no_replace(work, folder)) return true;
        if (platform::entry_info(folder).kind == platform::EntryKind::Missing) break;
    }
    platform::remove_tree(work);
    return false;
}

void clear_save_journal() {
    InstallationLock lock;
    if (!lock.held()) return;
    std::vector<fs::path> doomed;
    const fs::path& userdata = paths().userdata_dir;
    for (const fs::path& entry :
         platform::list_folder(userdata).value_or(std::vector<fs::path>{})) {
        std::string name = platform::path_to_utf8(entry);
        if (name == "save.commit" || name.starts_with("save.journal."))
            doomed.push_back(userdata / entry);
    }
    for (const fs::path& entry : doomed)
        platform::remove_tree(entry);
}
