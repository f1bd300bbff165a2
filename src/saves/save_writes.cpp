#include "saves/save_writes.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/tree.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordHeader = "VorrinLauncher commit 1";
constexpr size_t kMaxRecordBytes = 64 * 1024;

}  // namespace

// The test switch LAUNCHER_TEST_CRASH_STEP=N ends the process at once at the N-th step of a
// change (for an avatar write: after each new file, after the record, after each replacement;
// counted from 1), the way a kill there would: no destructor runs and nothing is cleaned up.
void save_write_step() {
    static const long at = [] {
        auto value = platform::get_env("LAUNCHER_TEST_CRASH_STEP");
        return value ? std::strtol(value->c_str(), nullptr, 10) : 0L;
    }();
    static long step = 0;
    if (at > 0 && ++step == at) std::_Exit(kTestCrashExitCode);
}

namespace {

void crash_point() {
    save_write_step();
}

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id in "<name>.<pid>.<n>.tmp", or nothing for any other name.
std::optional<uint32_t> temporary_owner(std::string_view name) {
    constexpr std::string_view ext = ".tmp";
    if (name.size() <= ext.size() || !name.ends_with(ext)) return std::nullopt;
    name.remove_suffix(ext.size());
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || !all_digits(name.substr(dot + 1))) return std::nullopt;
    name = name.substr(0, dot);
    dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    std::string_view pid = name.substr(dot + 1);
    if (!all_digits(pid) || pid.size() > 10) return std::nullopt;
    uint64_t value = std::stoull(std::string(pid));
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// A path of the record: relative, '/' between elements, no element that leaves the folder.
std::optional<fs::path> inside(const fs::path& folder, std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string::npos ||
        relative.find(':') != std::string::npos) {
        return std::nullopt;
    }
    fs::path out = folder;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        std::string_view element = relative.substr(start, end - start);
        if (element.empty() || element == "." || element == "..") return std::nullopt;
        out /= platform::utf8_to_path(element);
        start = end + 1;
    }
    return out;
}

std::string relative_text(const fs::path& folder, const fs::path& path) {
    std::string text = platform::path_to_utf8(path.lexically_relative(folder));
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

struct RecordEntry {
    fs::path temp;
    fs::path target;
    fs::path aside;  // a folder swap: where the old folder goes; empty for a file
};

constexpr std::string_view kSwapTag = "swap";

// The names a folder swap's two folders take beside the folder they replace.
fs::path new_folder_name(const fs::path& target) {
    fs::path base = target;
    base += ".new";
    return platform::temporary_name_for(base);
}
fs::path old_folder_name(const fs::path& target) {
    fs::path base = target;
    base += ".old";
    return platform::temporary_name_for(base);
}

bool named_from(const fs::path& temp, const fs::path& target, std::string_view middle) {
    std::string name = platform::path_to_utf8(temp.filename());
    return temp.parent_path() == target.parent_path() &&
           name.starts_with(platform::path_to_utf8(target.filename()) + std::string(middle)) &&
           temporary_owner(name).has_value();
}

// The record's pairs; nothing when it is missing, damaged or names a path outside the folder.
std::optional<std::vector<RecordEntry>> read_record(const fs::path& folder) {
    std::vector<uint8_t> bytes;
    if (!platform::read_file(folder / kSaveCommitRecord, kMaxRecordBytes, bytes)) {
        return std::nullopt;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<RecordEntry> entries;
    bool header = false;
    bool ended = false;
    while (!text.empty() && !ended) {
        size_t eol = text.find('\n');
        if (eol == std::string_view::npos) return std::nullopt;  // cut short
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol + 1);
        if (!header) {
            if (line != kRecordHeader) return std::nullopt;
            header = true;
            continue;
        }
        if (line == "end") {
            ended = true;
            continue;
        }
        size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        if (line.substr(0, tab) == kSwapTag) {
            // swap <new folder> <target> <aside>, all directly inside the record's folder.
            std::string_view rest = line.substr(tab + 1);
            size_t t1 = rest.find('\t');
            size_t t2 = t1 == std::string_view::npos ? t1 : rest.find('\t', t1 + 1);
            if (t2 == std::string_view::npos) return std::nullopt;
            auto fresh = inside(folder, rest.substr(0, t1));
            auto target = inside(folder, rest.substr(t1 + 1, t2 - t1 - 1));
            auto aside = inside(folder, rest.substr(t2 + 1));
            if (!fresh || !target || !aside || target->parent_path() != folder ||
                !named_from(*fresh, *target, ".new.") || !named_from(*aside, *target, ".old.")) {
                return std::nullopt;
            }
            entries.push_back({*fresh, *target, *aside});
            continue;
        }
        auto temp = inside(folder, line.substr(0, tab));
        auto target = inside(folder, line.substr(tab + 1));
        // The temporary must lie beside its target under a name made from it.
        if (!temp || !target || temp->parent_path() != target->parent_path() ||
            !platform::path_to_utf8(temp->filename())
                 .starts_with(platform::path_to_utf8(target->filename()) + ".") ||
            !temporary_owner(platform::path_to_utf8(temp->filename()))) {
            return std::nullopt;
        }
        entries.push_back({*temp, *target});
    }
    if (!ended || !text.empty()) return std::nullopt;
    return entries;
}

enum class Carried {
    Done,        // every target holds its new contents
    RolledBack,  // the change could not begin: the old files stay, the new ones are gone
    Stuck,       // part of it cannot be done now; the record must stay
};

using Disposal = std::function<void(const fs::path&)>;

bool present(const fs::path& path) {
    return platform::entry_info(path).kind != platform::EntryKind::Missing;
}

// A folder swap, from wherever a crash left it: the old folder aside, the new one in its place,
// the old one gone. Each step is taken only while what it moves is still there, so running it
// again after a kill goes on where the kill stopped.
Carried carry_out_swap(const RecordEntry& e, bool crash_points, const Disposal& dispose) {
    if (platform::entry_info(e.temp).kind == platform::EntryKind::Folder) {
        if (present(e.target)) {
            if (present(e.aside)) return Carried::Stuck;
            // A folder that cannot be moved whole (a mount point, one held open on Windows, no
            // right to rename it) stays as it is, with everything in it.
            if (!platform::rename_no_replace(e.target, e.aside)) {
                platform::remove_tree(e.temp);
                return present(e.temp) ? Carried::Stuck : Carried::RolledBack;
            }
            if (crash_points) crash_point();
        }
        if (!platform::rename_no_replace(e.temp, e.target)) {
            // Put the old one back rather than leave no folder at all.
            if (present(e.aside) && platform::rename_no_replace(e.aside, e.target)) {
                platform::remove_tree(e.temp);
                return present(e.temp) ? Carried::Stuck : Carried::RolledBack;
            }
            return Carried::Stuck;
        }
        if (crash_points) crash_point();
    }
    if (present(e.aside)) {
        if (dispose) dispose(e.aside);
        platform::remove_tree(e.aside);
        if (crash_points) crash_point();
    }
    return Carried::Done;
}

// Renames every temporary still there over its target; a pair whose temporary is gone was done
// before the crash.
Carried carry_out(const std::vector<RecordEntry>& entries, bool crash_points = false,
                  const Disposal& dispose = {}) {
    for (const RecordEntry& e : entries) {
        if (!e.aside.empty()) {
            Carried swap = carry_out_swap(e, crash_points, dispose);
            if (swap != Carried::Done) return swap;
            continue;
        }
        if (platform::entry_info(e.temp).kind != platform::EntryKind::File) continue;
        if (!platform::move_replacing(e.temp, e.target) &&
            !platform::move_replacing(e.temp, e.target)) {
            return Carried::Stuck;
        }
        if (crash_points) crash_point();
    }
    return Carried::Done;
}

// Removes the temporary files and folders of launchers that no longer run (and this one's: it
// has no change under way when it settles). True when a new folder that was never committed was
// among them: a change was cut short and is now undone.
bool remove_stale_temporaries(const fs::path& folder) {
    const uint32_t self = platform::current_process_id();
    std::vector<fs::path> doomed;
    bool undone = false;
    for (const fs::path& entry : platform::list_folder(folder).value_or(std::vector<fs::path>{})) {
        const std::string name = platform::path_to_utf8(entry);
        auto owner = temporary_owner(name);
        if (!owner || (*owner != self && platform::process_exists(*owner))) continue;
        const fs::path full = folder / entry;
        platform::EntryKind kind = platform::entry_info(full).kind;
        if (kind == platform::EntryKind::File) {
            doomed.push_back(full);
        } else if (kind == platform::EntryKind::Folder) {
            // Only the folders a swap makes; any other folder is the player's.
            const bool fresh = name.find(".new.") != std::string::npos;
            if (!fresh && name.find(".old.") == std::string::npos) continue;
            undone = undone || fresh;
            doomed.push_back(full);
        }
    }
    for (const fs::path& path : doomed)
        platform::remove_tree(path);
    return undone;
}

}  // namespace

SaveWriteSet::SaveWriteSet(fs::path save_folder)
    : SaveWriteSet(std::move(save_folder), platform::write_new_file) {}

SaveWriteSet::SaveWriteSet(fs::path save_folder, FileWriter writer)
    : folder_(std::move(save_folder)), writer_(std::move(writer)) {}

SaveWriteSet::~SaveWriteSet() {
    if (!committed_) discard();
}

void SaveWriteSet::discard() {
    // remove_tree also takes a file that carries a read-only mark from its target.
    for (const Staged& s : staged_)
        platform::remove_tree(s.temp);
    staged_.clear();
}

void SaveWriteSet::set_disposal(std::function<void(const fs::path&)> dispose) {
    dispose_ = std::move(dispose);
}

fs::path SaveWriteSet::stage_folder(const fs::path& target) {
    platform::EntryKind kind = platform::entry_info(target).kind;
    if (!staged_.empty() || target.parent_path() != folder_ ||
        (kind != platform::EntryKind::Missing && kind != platform::EntryKind::Folder)) {
        return {};
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        fs::path fresh = new_folder_name(target);
        fs::path aside = old_folder_name(target);
        if (present(fresh) || present(aside)) continue;
        if (!platform::make_folder(fresh)) return {};
        staged_.push_back({fresh, target, aside});
        return fresh;
    }
    return {};
}

bool SaveWriteSet::stage(const fs::path& target, std::span<const uint8_t> bytes) {
    if (!staged_.empty() && !staged_.front().aside.empty()) return false;
    platform::EntryKind kind = platform::entry_info(target).kind;
    // A rename cannot put a file in a folder's place; finding that after the record is written
    // would leave a change that can never be finished.
    if (kind != platform::EntryKind::Missing && kind != platform::EntryKind::File &&
        kind != platform::EntryKind::Link) {
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        fs::path temp = platform::temporary_name_for(target);
        if (platform::entry_info(temp).kind != platform::EntryKind::Missing) continue;
        if (!writer_(temp, bytes)) return false;
        // The new file takes the old one's permission bits and attributes (a read-only save
        // stays read-only).
        if (kind == platform::EntryKind::File && !platform::copy_attributes(target, temp)) {
            platform::remove_tree(temp);
            return false;
        }
        staged_.push_back({temp, target, {}});
        crash_point();
        return true;
    }
    return false;
}

SaveWriteSet::Commit SaveWriteSet::commit() {
    std::string record(kRecordHeader);
    record += "\n";
    for (const Staged& s : staged_) {
        if (!s.aside.empty()) {
            // Every file and folder of the new folder reaches the disk before the record can.
            if (!platform::flush_tree(s.temp) || !platform::flush_folder(folder_)) {
                return Commit::NotWritten;
            }
            crash_point();
            record += std::string(kSwapTag) + "\t" + relative_text(folder_, s.temp) + "\t" +
                      relative_text(folder_, s.target) + "\t" + relative_text(folder_, s.aside) +
                      "\n";
            continue;
        }
        record += relative_text(folder_, s.temp) + "\t" + relative_text(folder_, s.target) + "\n";
    }
    record += "end\n";
    // The record appears whole or not at all: written aside, then renamed into its name. A
    // record already there belongs to a change not yet finished, which must not be overrun.
    const fs::path record_path = folder_ / kSaveCommitRecord;
    const fs::path record_temp = platform::temporary_name_for(record_path);
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size());
    if (!platform::write_new_file(record_temp, bytes)) return Commit::NotWritten;
    if (!platform::rename_no_replace(record_temp, record_path)) {
        platform::remove_file(record_temp);
        return Commit::NotWritten;
    }
    committed_ = true;
    crash_point();
    std::vector<RecordEntry> entries;
    for (const Staged& s : staged_)
        entries.push_back({s.temp, s.target, s.aside});
    switch (carry_out(entries, true, dispose_)) {
        case Carried::Done:
            break;
        case Carried::RolledBack:
            staged_.clear();
            platform::remove_file(record_path);
            return present(record_path) ? Commit::Unfinished : Commit::NotWritten;
        case Carried::Stuck:
            return Commit::Unfinished;
    }
    platform::remove_file(record_path);
    // A record that came back after a power cut would only be settled again, but the next
    // start would then say that a finished change had been cut short.
    platform::flush_folder(folder_);
    return Commit::Done;
}

bool settle_save_writes(const fs::path& save_folder, SettleFound* found) {
    const fs::path record_path = save_folder / kSaveCommitRecord;
    bool settled = true;
    SettleFound what = SettleFound::Nothing;
    if (present(record_path)) {
        std::optional<std::vector<RecordEntry>> entries = read_record(save_folder);
        // A damaged record cannot come from a commit (it appears whole); with nothing to carry
        // out, the temporaries below go and the save keeps its files.
        Carried carried = entries ? carry_out(*entries) : Carried::RolledBack;
        if (carried != Carried::Stuck) {
            settled = platform::remove_file(record_path);
            what = !entries                         ? SettleFound::DamagedRecord
                   : carried == Carried::RolledBack ? SettleFound::Undone
                                                    : SettleFound::Finished;
        } else {
            settled = false;
        }
        if (!settled) what = SettleFound::Stuck;
    }
    if (settled) {
        if (remove_stale_temporaries(save_folder) && what == SettleFound::Nothing) {
            what = SettleFound::Undone;
        }
        remove_stale_temporaries(save_folder / "Ugc");
    }
    if (found) *found = what;
    return settled;
}
