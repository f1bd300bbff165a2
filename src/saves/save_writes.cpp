#include "saves/save_writes.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "platform/tree.h"

namespace fs = std::filesystem;

namespace {

// Records of the first format carry no checksum and no digests; they are still read.
constexpr std::string_view kRecordHeaderV1 = "VorrinLauncher commit 1";
constexpr std::string_view kRecordHeader = "VorrinLauncher commit 2";
constexpr std::string_view kRecordHeaderStem = "VorrinLauncher commit ";
constexpr std::string_view kCheckTag = "check\t";
constexpr std::string_view kMadeHeader = "VorrinLauncher made 1";
constexpr size_t kMaxRecordBytes = 64 * 1024;
constexpr size_t kMaxMadeListBytes = 1024 * 1024;

long test_switch(const char* name) {
    auto value = platform::get_env(name);
    return value ? std::strtol(value->c_str(), nullptr, 10) : 0L;
}

}  // namespace

// The test switch LAUNCHER_TEST_CRASH_STEP=N ends the process at once at the N-th step of a
// change (for an avatar write: after each new file, after the record, after each replacement;
// counted from 1), the way a kill there would: no destructor runs and nothing is cleaned up.
void save_write_step() {
    static const long at = test_switch("LAUNCHER_TEST_CRASH_STEP");
    static const long pause_at = test_switch("LAUNCHER_TEST_PAUSE_STEP");
    static long step = 0;
    ++step;
    if (at > 0 && step == at) std::_Exit(kTestCrashExitCode);
    if (pause_at > 0 && step == pause_at) {
        std::fputs("paused\n", stderr);
        std::fflush(stderr);
        for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin)) {
        }
    }
}

namespace {

void crash_point() {
    save_write_step();
}

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<uint32_t> process_id_of(std::string_view digits) {
    if (!all_digits(digits) || digits.size() > 10) return std::nullopt;
    uint64_t value = std::stoull(std::string(digits));
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<uint32_t>(value);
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
    return process_id_of(name.substr(dot + 1));
}

// A launcher that may still be at work on what it made: this one is not (it has no change under
// way when it settles).
bool owner_gone(uint32_t owner) {
    return owner == platform::current_process_id() || !platform::process_exists(owner);
}

// A path of the record: relative, '/' between elements, no element that leaves the folder, and
// no folder on the way that is a link (it would lead out of the folder).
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
        if (out != folder) {
            platform::EntryKind kind = platform::entry_info(out).kind;
            if (kind != platform::EntryKind::Folder && kind != platform::EntryKind::Missing)
                return std::nullopt;
        }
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

std::string hex_of(const platform::Sha256Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : digest) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::optional<std::string> sha256_hex(std::span<const uint8_t> bytes) {
    platform::Sha256 hash;
    platform::Sha256Digest digest{};
    if (!hash.update(bytes.data(), bytes.size()) || !hash.finish(digest)) return std::nullopt;
    return hex_of(digest);
}

std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// What a file holds: its size and digest; nullopt when it cannot be read whole.
std::optional<std::pair<uint64_t, std::string>> file_digest(const fs::path& file) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(platform::open_file(file, "rb"),
                                                       std::fclose);
    if (!in) return std::nullopt;
    platform::Sha256 hash;
    std::unique_ptr<char[]> buffer(new char[64 * 1024]);
    uint64_t size = 0;
    for (;;) {
        size_t got = std::fread(buffer.get(), 1, 64 * 1024, in.get());
        if (!hash.update(buffer.get(), got)) return std::nullopt;
        size += got;
        if (got < 64 * 1024) break;
    }
    platform::Sha256Digest digest{};
    if (std::ferror(in.get()) || !hash.finish(digest)) return std::nullopt;
    return std::make_pair(size, hex_of(digest));
}

struct RecordEntry {
    fs::path temp;
    fs::path target;
    fs::path aside;  // a folder swap: where the old folder goes; empty for a file
    // Files of a checked record: what the target holds once the pair is done.
    std::optional<uint64_t> size;
    std::string sha256;
};

struct Record {
    bool checked = false;  // the second format: a checksum, and digests for the files
    std::vector<RecordEntry> entries;
};

constexpr std::string_view kSwapTag = "swap";
constexpr std::string_view kFileTag = "file";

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

std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

bool is_hex_digest(std::string_view text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// One line of a record: a folder swap, or a file pair (the first format without the tag and
// the digest).
std::optional<RecordEntry> read_entry(const fs::path& folder, std::string_view line, bool checked) {
    std::vector<std::string_view> f = split_tabs(line);
    if (f.size() == 4 && f[0] == kSwapTag) {
        // swap <new folder> <target> <aside>, all directly inside the record's folder.
        auto fresh = inside(folder, f[1]);
        auto target = inside(folder, f[2]);
        auto aside = inside(folder, f[3]);
        if (!fresh || !target || !aside || target->parent_path() != folder ||
            !named_from(*fresh, *target, ".new.") || !named_from(*aside, *target, ".old.")) {
            return std::nullopt;
        }
        return RecordEntry{*fresh, *target, *aside, std::nullopt, {}};
    }
    RecordEntry e;
    if (checked) {
        // file <temporary> <target> <size> <sha-256>
        if (f.size() != 5 || f[0] != kFileTag || !all_digits(f[3]) || f[3].size() > 19 ||
            !is_hex_digest(f[4])) {
            return std::nullopt;
        }
        e.size = std::stoull(std::string(f[3]));
        e.sha256 = std::string(f[4]);
        f.erase(f.begin());
    } else if (f.size() != 2) {
        return std::nullopt;
    }
    auto temp = inside(folder, f[0]);
    auto target = inside(folder, f[1]);
    // The temporary must lie beside its target under a name made from it.
    if (!temp || !target || temp->parent_path() != target->parent_path() ||
        !platform::path_to_utf8(temp->filename())
             .starts_with(platform::path_to_utf8(target->filename()) + ".") ||
        !temporary_owner(platform::path_to_utf8(temp->filename()))) {
        return std::nullopt;
    }
    e.temp = *temp;
    e.target = *target;
    return e;
}

enum class RecordRead {
    Read,     // a record of the launcher's that checks
    NotOurs,  // no record: nothing there, a folder, or a file the launcher did not write
    Damaged,  // the launcher's header, but the rest does not check
    Unknown,  // the file system cannot say
};

RecordRead read_record(const fs::path& folder, Record& out) {
    const fs::path path = folder / kSaveCommitRecord;
    std::optional<platform::EntryInfo> info = platform::checked_entry_info(path);
    if (!info) return RecordRead::Unknown;
    if (info->kind != platform::EntryKind::File) return RecordRead::NotOurs;
    std::vector<uint8_t> bytes;
    if (!platform::read_file(path, kMaxRecordBytes, bytes)) {
        // A file larger than any record the launcher writes is not one of its records.
        return info->size > kMaxRecordBytes ? RecordRead::NotOurs : RecordRead::Unknown;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text.starts_with(kRecordHeaderStem)) return RecordRead::NotOurs;
    const size_t first_end = text.find('\n');
    const std::string_view header = text.substr(0, first_end);
    out.checked = header == kRecordHeader;
    if (!out.checked && header != kRecordHeaderV1) return RecordRead::Damaged;
    if (out.checked) {
        // The last line is the checksum of every byte before it.
        if (!text.ends_with('\n')) return RecordRead::Damaged;
        size_t last = text.rfind('\n', text.size() - 2);
        if (last == std::string_view::npos) return RecordRead::Damaged;
        std::string_view check = text.substr(last + 1, text.size() - last - 2);
        std::optional<std::string> sum = sha256_hex(bytes_of(text.substr(0, last + 1)));
        if (!check.starts_with(kCheckTag) || !sum || check.substr(kCheckTag.size()) != *sum) {
            return RecordRead::Damaged;
        }
        text = text.substr(0, last + 1);
    }
    text.remove_prefix(first_end + 1);
    bool ended = false;
    while (!text.empty() && !ended) {
        size_t eol = text.find('\n');
        if (eol == std::string_view::npos) return RecordRead::Damaged;  // cut short
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol + 1);
        if (line == "end") {
            ended = true;
            continue;
        }
        std::optional<RecordEntry> entry = read_entry(folder, line, out.checked);
        if (!entry) return RecordRead::Damaged;
        out.entries.push_back(std::move(*entry));
    }
    if (!ended || !text.empty()) return RecordRead::Damaged;
    return RecordRead::Read;
}

enum class Carried {
    Done,        // every target holds its new contents
    RolledBack,  // the change never took effect: the old files stay, the new ones are gone
    Lost,        // a staged file is gone though part of the change took effect
    Stuck,       // part of it cannot be done now (or cannot be asked about); the record stays
};

using Disposal = std::function<void(const fs::path&)>;

// What stands at a path: 0 nothing, 1 something, nullopt when the system cannot say.
std::optional<bool> stands(const fs::path& path) {
    std::optional<platform::EntryInfo> info = platform::checked_entry_info(path);
    if (!info) return std::nullopt;
    return info->kind != platform::EntryKind::Missing;
}

bool present(const fs::path& path) {
    return platform::entry_info(path).kind != platform::EntryKind::Missing;
}

// A folder swap, from wherever a crash left it: the old folder aside, the new one in its place,
// the old one gone. Each step is taken only while what it moves is still there, so running it
// again after a kill goes on where the kill stopped.
Carried carry_out_swap(const RecordEntry& e, bool crash_points, const Disposal& dispose) {
    std::optional<platform::EntryInfo> fresh = platform::checked_entry_info(e.temp);
    std::optional<bool> target = stands(e.target);
    std::optional<bool> aside = stands(e.aside);
    if (!fresh || !target || !aside) return Carried::Stuck;
    if (fresh->kind == platform::EntryKind::Folder) {
        if (*target) {
            if (*aside) return Carried::Stuck;
            // A folder that cannot be moved whole (a mount point, one held open on Windows, no
            // right to rename it) stays as it is, with everything in it.
            if (!platform::rename_no_replace(e.target, e.aside)) {
                if (stands(e.target) != true) return Carried::Stuck;
                platform::remove_tree(e.temp);
                return stands(e.temp) == false ? Carried::RolledBack : Carried::Stuck;
            }
            if (crash_points) crash_point();
        }
        if (!platform::rename_no_replace(e.temp, e.target)) {
            // Put the old one back rather than leave no folder at all.
            if (stands(e.aside) == true && platform::rename_no_replace(e.aside, e.target)) {
                platform::remove_tree(e.temp);
                return stands(e.temp) == false ? Carried::RolledBack : Carried::Stuck;
            }
            return Carried::Stuck;
        }
        if (crash_points) crash_point();
    } else if (fresh->kind != platform::EntryKind::Missing) {
        return Carried::Stuck;  // something else holds the new folder's name
    } else if (!*target) {
        // Neither the new folder nor one in its place: the old one goes back if it is there.
        if (*aside && platform::rename_no_replace(e.aside, e.target)) return Carried::RolledBack;
        return *aside ? Carried::Stuck : Carried::Lost;
    }
    if (std::optional<bool> old = stands(e.aside); !old) {
        return Carried::Stuck;
    } else if (*old) {
        if (dispose) dispose(e.aside);
        if (crash_points) {
            // A cut while the old folder goes leaves part of it, still named by the record:
            // the next start removes the rest. The first of its entries goes as its own step.
            auto names = platform::list_folder(e.aside);
            if (names && !names->empty()) {
                platform::remove_tree(e.aside / names->front());
                crash_point();
            }
        }
        // Unlinks only, with no flush of their own: what must reach the disk (the new folder,
        // the record) is there already.
        platform::remove_tree(e.aside);
        if (crash_points) crash_point();
    }
    return Carried::Done;
}

enum class PairState { Pending, Done, Lost, Unknown };

// Where one file pair stands. A pair is done only when its target holds what was staged: a
// temporary that is gone proves nothing by itself. A record of the first format has no digests:
// there a gone temporary counts as done only while the pairs done come before those pending (the
// commit renames in the record's order), which carry_out checks.
PairState pair_state(const RecordEntry& e, bool verify) {
    std::optional<platform::EntryInfo> temp = platform::checked_entry_info(e.temp);
    if (!temp) return PairState::Unknown;
    if (temp->kind == platform::EntryKind::File) {
        if (!verify || !e.size) return PairState::Pending;
        auto held = file_digest(e.temp);
        if (!held) return PairState::Unknown;
        return held->first == *e.size && held->second == e.sha256 ? PairState::Pending
                                                                  : PairState::Lost;
    }
    if (temp->kind != platform::EntryKind::Missing) return PairState::Lost;
    std::optional<platform::EntryInfo> target = platform::checked_entry_info(e.target);
    if (!target) return PairState::Unknown;
    if (target->kind != platform::EntryKind::File) return PairState::Lost;
    if (!e.size) return PairState::Done;
    if (target->size != *e.size) return PairState::Lost;
    auto held = file_digest(e.target);
    if (!held) return PairState::Unknown;
    return held->first == *e.size && held->second == e.sha256 ? PairState::Done : PairState::Lost;
}

// Renames every temporary still there over its target, once every pair is known to stand as a
// commit leaves it. `verify` reads the staged files against their digests (a start does; the
// commit that has just written them does not need to).
Carried carry_out(const Record& record, bool verify, bool crash_points = false,
                  const Disposal& dispose = {}) {
    std::vector<PairState> states;
    bool any_done = false;
    bool any_lost = false;
    bool pending_seen = false;
    for (const RecordEntry& e : record.entries) {
        if (!e.aside.empty()) continue;
        PairState state = pair_state(e, verify);
        if (state == PairState::Unknown) return Carried::Stuck;
        if (state == PairState::Done && !record.checked && pending_seen) state = PairState::Lost;
        pending_seen = pending_seen || state == PairState::Pending;
        any_done = any_done || state == PairState::Done;
        any_lost = any_lost || state == PairState::Lost;
        states.push_back(state);
    }
    if (any_lost) {
        if (any_done) return Carried::Lost;
        // Nothing took effect yet: the old files are all there, and stay.
        for (const RecordEntry& e : record.entries)
            platform::remove_tree(e.temp);
        return Carried::RolledBack;
    }
    size_t file = 0;
    for (const RecordEntry& e : record.entries) {
        if (!e.aside.empty()) {
            Carried swap = carry_out_swap(e, crash_points, dispose);
            if (swap != Carried::Done) return swap;
            continue;
        }
        if (states[file++] != PairState::Pending) continue;
        if (!platform::move_replacing(e.temp, e.target) &&
            !platform::move_replacing(e.temp, e.target)) {
            return Carried::Stuck;
        }
        if (crash_points) crash_point();
    }
    return Carried::Done;
}

// [SECTION] The lists of what a process made

std::string made_list_name(uint32_t pid) {
    return std::string(kSaveCommitRecord) + "." + std::to_string(pid) + kMadeListSuffix;
}

// The owner of a made list's name, or nothing for any other name.
std::optional<uint32_t> made_list_owner(std::string_view name) {
    const std::string stem = std::string(kSaveCommitRecord) + ".";
    if (!name.starts_with(stem) || !name.ends_with(kMadeListSuffix)) return std::nullopt;
    name.remove_prefix(stem.size());
    name.remove_suffix(std::string_view(kMadeListSuffix).size());
    return process_id_of(name);
}

// The entries a made list names, inside `folder` and named as temporaries of its owner. A line
// cut short by a crash names nothing: it was written before what it names was made.
std::optional<std::vector<fs::path>> read_made_list(const fs::path& folder, const fs::path& list,
                                                    uint32_t owner) {
    std::vector<uint8_t> bytes;
    if (!platform::read_file(list, kMaxMadeListBytes, bytes)) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text.starts_with(std::string(kMadeHeader) + "\n")) return std::nullopt;
    text.remove_prefix(kMadeHeader.size() + 1);
    std::vector<fs::path> made;
    for (size_t eol = text.find('\n'); eol != std::string_view::npos; eol = text.find('\n')) {
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol + 1);
        auto path = inside(folder, line);
        if (!path || temporary_owner(platform::path_to_utf8(path->filename())) != owner) continue;
        made.push_back(*path);
    }
    return made;
}

struct Leftovers {
    bool undone = false;    // a new folder of a swap that never took effect was among them
    bool progress = false;  // something made for a record is no longer where it was made
};

// Removes what the made lists of launchers no longer running name in `folder`, then the lists.
// `record_stood` says whether a record of theirs was found: every staged file is made before
// its record, so one missing then was already renamed into place.
Leftovers remove_made(const fs::path& folder, bool record_stood) {
    Leftovers found;
    for (const fs::path& entry : platform::list_folder(folder).value_or(std::vector<fs::path>{})) {
        auto owner = made_list_owner(platform::path_to_utf8(entry));
        const fs::path list = folder / entry;
        if (!owner || !owner_gone(*owner) ||
            platform::entry_info(list).kind != platform::EntryKind::File) {
            continue;
        }
        std::optional<std::vector<fs::path>> made = read_made_list(folder, list, *owner);
        if (!made) continue;  // not one of the launcher's lists
        bool all_gone = true;
        for (const fs::path& path : *made) {
            const std::string name = platform::path_to_utf8(path.filename());
            const bool aside = name.find(".old.") != std::string::npos;
            const bool record_temp = name.starts_with(kSaveCommitRecord);
            platform::EntryKind kind = platform::entry_info(path).kind;
            if (record_stood && !record_temp &&
                (aside ? kind != platform::EntryKind::Missing
                       : kind == platform::EntryKind::Missing)) {
                found.progress = true;
            }
            if (kind == platform::EntryKind::Folder && name.find(".new.") != std::string::npos)
                found.undone = true;
            all_gone = platform::remove_tree(path) && all_gone;
        }
        // The list goes once what it names has gone, so that nothing of it is left unnamed.
        if (all_gone) {
            platform::remove_file(list);
            platform::flush_folder(folder);
        }
    }
    return found;
}

}  // namespace

// [SECTION] A set of writes

SaveWriteSet::SaveWriteSet(fs::path save_folder)
    : SaveWriteSet(std::move(save_folder), platform::write_new_file) {}

SaveWriteSet::SaveWriteSet(fs::path save_folder, FileWriter writer)
    : folder_(std::move(save_folder)), writer_(std::move(writer)) {}

SaveWriteSet::~SaveWriteSet() {
    if (!committed_) discard();
}

bool SaveWriteSet::note_made(const fs::path& made) {
    std::string line;
    if (made_list_.empty()) {
        made_list_ = folder_ / made_list_name(platform::current_process_id());
        // A list of an earlier change of this process that was never settled still names what
        // it made: it is kept, and this change's names are added to it.
        line = present(made_list_) ? "" : std::string(kMadeHeader) + "\n";
    }
    line += relative_text(folder_, made) + "\n";
    // Written through to the system at once, so that a kill leaves it whole; it reaches the disk
    // with the staged files, before the record (commit). A power cut before that can leave a
    // temporary that no list names: it stays, as anything the launcher cannot show it made.
    std::FILE* out = platform::open_file(made_list_, "ab");
    if (!out) return false;
    bool ok = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    return std::fclose(out) == 0 && ok;
}

void SaveWriteSet::forget_made() {
    if (made_list_.empty()) return;
    platform::remove_file(made_list_);
    platform::flush_folder(folder_);
    made_list_.clear();
}

void SaveWriteSet::discard() {
    // remove_tree also takes a file that carries a read-only mark from its target.
    bool all_gone = true;
    for (const Staged& s : staged_)
        all_gone = platform::remove_tree(s.temp) && all_gone;
    staged_.clear();
    digests_.clear();
    if (all_gone) forget_made();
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
        if (!note_made(fresh) || !note_made(aside)) return {};
        if (!platform::make_folder(fresh)) return {};
        staged_.push_back({fresh, target, aside});
        digests_.emplace_back();
        return fresh;
    }
    return {};
}

bool SaveWriteSet::stage(const fs::path& target, std::span<const uint8_t> bytes) {
    if (!staged_.empty() && !staged_.front().aside.empty()) return false;
    platform::EntryKind kind = platform::entry_info(target).kind;
    // A rename cannot put a file in a folder's place; finding that after the record is written
    // would leave a change that can never be finished. A link in the target's place, or on the
    // way to it, is not replaced by a file or written through either.
    if ((kind != platform::EntryKind::Missing && kind != platform::EntryKind::File) ||
        !inside(folder_, relative_text(folder_, target))) {
        return false;
    }
    std::optional<std::string> digest = sha256_hex(bytes);
    if (!digest) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        fs::path temp = platform::temporary_name_for(target);
        if (platform::entry_info(temp).kind != platform::EntryKind::Missing) continue;
        if (!note_made(temp) || !writer_(temp, bytes)) return false;
        // The new file takes the old one's permission bits and attributes (a read-only save
        // stays read-only).
        if (kind == platform::EntryKind::File && !platform::copy_attributes(target, temp)) {
            platform::remove_tree(temp);
            return false;
        }
        staged_.push_back({temp, target, {}});
        digests_.push_back({bytes.size(), *digest});
        crash_point();
        return true;
    }
    return false;
}

SaveWriteSet::Commit SaveWriteSet::commit() {
    std::string record(kRecordHeader);
    record += "\n";
    // Every staged file's name reaches the disk before the record can: a record naming a
    // temporary that a power cut took away could never be carried out.
    std::set<fs::path> staged_folders = {folder_};
    for (size_t i = 0; i < staged_.size(); ++i) {
        const Staged& s = staged_[i];
        if (!s.aside.empty()) {
            // Every file and folder of the new folder reaches the disk before the record can.
            if (!platform::flush_tree(s.temp)) return Commit::NotWritten;
            crash_point();
            record += std::string(kSwapTag) + "\t" + relative_text(folder_, s.temp) + "\t" +
                      relative_text(folder_, s.target) + "\t" + relative_text(folder_, s.aside) +
                      "\n";
            continue;
        }
        staged_folders.insert(s.temp.parent_path());
        record += std::string(kFileTag) + "\t" + relative_text(folder_, s.temp) + "\t" +
                  relative_text(folder_, s.target) + "\t" + std::to_string(digests_[i].size) +
                  "\t" + digests_[i].sha256 + "\n";
    }
    const fs::path record_path = folder_ / kSaveCommitRecord;
    const fs::path record_temp = platform::temporary_name_for(record_path);
    if (!note_made(record_temp) || !platform::flush_tree(made_list_)) return Commit::NotWritten;
    for (const fs::path& folder : staged_folders) {
        if (!platform::flush_folder(folder)) return Commit::NotWritten;
    }
    record += "end\n";
    std::optional<std::string> sum = sha256_hex(bytes_of(record));
    if (!sum) return Commit::NotWritten;
    record += std::string(kCheckTag) + *sum + "\n";
    // The record appears whole or not at all: written aside, then renamed into its name (and
    // its folder flushed). A record already there belongs to a change not yet finished, which
    // must not be overrun; a folder or a player's file of that name keeps the change from
    // being made at all.
    if (!platform::write_new_file(record_temp, bytes_of(record))) return Commit::NotWritten;
    if (!platform::rename_no_replace(record_temp, record_path)) {
        platform::remove_file(record_temp);
        return Commit::NotWritten;
    }
    committed_ = true;
    crash_point();
    Record entries{true, {}};
    for (size_t i = 0; i < staged_.size(); ++i) {
        const Staged& s = staged_[i];
        entries.entries.push_back({s.temp, s.target, s.aside,
                                   s.aside.empty() ? std::optional(digests_[i].size) : std::nullopt,
                                   digests_[i].sha256});
    }
    switch (carry_out(entries, false, true, dispose_)) {
        case Carried::Done:
            break;
        case Carried::RolledBack:
            staged_.clear();
            if (!platform::remove_file(record_path)) return Commit::Unfinished;
            platform::flush_folder(folder_);
            forget_made();
            return Commit::NotWritten;
        case Carried::Lost:
        case Carried::Stuck:
            return Commit::Unfinished;
    }
    // A record that came back after a power cut would only be settled again, but the next
    // start would then say that a finished change had been cut short. One that cannot be
    // removed (the disk gone) leaves the change for the next start to confirm.
    if (!platform::remove_file(record_path) || stands(record_path) != false) {
        return Commit::Unfinished;
    }
    // One flush for both: a list that outlives its record names nothing that is left.
    if (!made_list_.empty()) platform::remove_file(made_list_);
    made_list_.clear();
    platform::flush_folder(folder_);
    return Commit::Done;
}

bool settle_save_writes(const fs::path& save_folder, SettleFound* found) {
    const fs::path record_path = save_folder / kSaveCommitRecord;
    bool settled = true;
    SettleFound what = SettleFound::Nothing;
    Record record;
    const RecordRead read = read_record(save_folder, record);
    bool record_stood = false;
    if (read == RecordRead::Unknown) {
        settled = false;
    } else if (read != RecordRead::NotOurs) {
        record_stood = true;
        // A record that does not check is not acted on: nothing of it is renamed.
        Carried carried = read == RecordRead::Read ? carry_out(record, true) : Carried::RolledBack;
        if (carried != Carried::Stuck) {
            settled = platform::remove_file(record_path);
            if (settled) platform::flush_folder(save_folder);
            what = read == RecordRead::Damaged      ? SettleFound::DamagedRecord
                   : carried == Carried::RolledBack ? SettleFound::Undone
                   : carried == Carried::Lost       ? SettleFound::Lost
                                                    : SettleFound::Finished;
        } else {
            settled = false;
        }
    }
    if (!settled) what = SettleFound::Stuck;
    if (settled) {
        Leftovers left = remove_made(save_folder, record_stood);
        if (left.undone && what == SettleFound::Nothing) what = SettleFound::Undone;
        // A damaged record over a change that had begun: the save may hold part of it.
        if (left.progress && what == SettleFound::DamagedRecord) what = SettleFound::Lost;
    }
    if (found) *found = what;
    return settled;
}

std::string record_place_taken(const fs::path& folder) {
    const fs::path record = folder / kSaveCommitRecord;
    if (platform::entry_info(record).kind == platform::EntryKind::Missing) return {};
    return platform::path_to_utf8(record) +
           " stands where the launcher keeps its record of a change, and the launcher did not "
           "make it. Move it elsewhere, then try again.";
}

void remove_stale_replace_temporaries(const fs::path& folder,
                                      std::span<const std::string_view> names) {
    const uint32_t self = platform::current_process_id();
    std::vector<fs::path> doomed;
    for (const fs::path& entry : platform::list_folder(folder).value_or(std::vector<fs::path>{})) {
        const std::string name = platform::path_to_utf8(entry);
        auto owner = temporary_owner(name);
        if (!owner || *owner == self || platform::process_exists(*owner)) continue;
        // "<name>.<pid>.<n>.tmp" of exactly one of the names, and a file.
        std::string_view base = name;
        base = base.substr(0, base.rfind('.'));  // ".tmp"
        base = base.substr(0, base.rfind('.'));  // the counter
        base = base.substr(0, base.rfind('.'));  // the process id
        bool ours = false;
        for (std::string_view target : names)
            ours = ours || base == target;
        if (ours && platform::entry_info(folder / entry).kind == platform::EntryKind::File)
            doomed.push_back(folder / entry);
    }
    for (const fs::path& path : doomed)
        platform::remove_file(path);
    if (!doomed.empty()) platform::flush_folder(folder);
}
