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

// The test switch LAUNCHER_TEST_CRASH_STEP=N ends the process at once at the N-th step of a
// write (after each new file, after the record, after each replacement, counted from 1), the
// way a kill there would: no destructor runs and nothing is cleaned up.
void crash_point() {
    static const long at = [] {
        auto value = platform::get_env("LAUNCHER_TEST_CRASH_STEP");
        return value ? std::strtol(value->c_str(), nullptr, 10) : 0L;
    }();
    static long step = 0;
    if (at > 0 && ++step == at) std::_Exit(kTestCrashExitCode);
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
};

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

// Renames every temporary still there over its target; a pair whose temporary is gone was done
// before the crash.
bool carry_out(const std::vector<RecordEntry>& entries, bool crash_points = false) {
    for (const RecordEntry& e : entries) {
        if (platform::entry_info(e.temp).kind != platform::EntryKind::File) continue;
        if (!platform::move_replacing(e.temp, e.target) &&
            !platform::move_replacing(e.temp, e.target)) {
            return false;
        }
        if (crash_points) crash_point();
    }
    return true;
}

void remove_stale_temporaries(const fs::path& folder) {
    const uint32_t self = platform::current_process_id();
    std::vector<fs::path> doomed;
    for (const fs::path& entry : platform::list_folder(folder).value_or(std::vector<fs::path>{})) {
        auto owner = temporary_owner(platform::path_to_utf8(entry));
        const fs::path full = folder / entry;
        if (!owner || platform::entry_info(full).kind != platform::EntryKind::File) continue;
        // This process has no write under way when it settles; another that runs may have.
        if (*owner == self || !platform::process_exists(*owner)) doomed.push_back(full);
    }
    for (const fs::path& path : doomed)
        platform::remove_file(path);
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
    for (const Staged& s : staged_)
        platform::remove_file(s.temp);
    staged_.clear();
}

bool SaveWriteSet::stage(const fs::path& target, std::span<const uint8_t> bytes) {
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
        staged_.push_back({temp, target});
        crash_point();
        return true;
    }
    return false;
}

SaveWriteSet::Commit SaveWriteSet::commit() {
    std::string record(kRecordHeader);
    record += "\n";
    for (const Staged& s : staged_) {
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
        entries.push_back({s.temp, s.target});
    if (!carry_out(entries, true)) return Commit::Unfinished;
    platform::remove_file(record_path);
    return Commit::Done;
}

bool settle_save_writes(const fs::path& save_folder, SettleFound* found) {
    const fs::path record_path = save_folder / kSaveCommitRecord;
    bool settled = true;
    if (found) *found = SettleFound::Nothing;
    if (platform::entry_info(record_path).kind != platform::EntryKind::Missing) {
        std::optional<std::vector<RecordEntry>> entries = read_record(save_folder);
        // A damaged record cannot come from a commit (it appears whole); with nothing to carry
        // out, the temporaries below go and the save keeps its files.
        if (!entries || carry_out(*entries)) {
            settled = platform::remove_file(record_path);
            if (settled && found) {
                *found = entries ? SettleFound::Finished : SettleFound::DamagedRecord;
            }
        } else {
            settled = false;
        }
    }
    if (settled) {
        remove_stale_temporaries(save_folder);
        remove_stale_temporaries(save_folder / "Ugc");
    }
    return settled;
}
