// Backups of the player data (the whole `userdata` folder) into time-stamped folders under
// `saves`, what they hold, and the game's save journal. Files only: the launcher's state is
// not reached from here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sha256.h"
#include "saves/save_writes.h"

struct FolderMeasure {
    int64_t bytes = 0;               // all regular files anywhere below the folder
    uint64_t newest_write_time = 0;  // their latest last write, FILETIME units; 0 when none
};

FolderMeasure measure_folder(const std::filesystem::path& folder);

// "%b %d, %H:%M" in local time (Jan 05, 21:30) of a FILETIME (100 ns units since 1601, UTC).
std::string format_file_time(uint64_t file_time);
// The same to the second: "%b %d, %H:%M:%S" (Jan 05, 21:30:07).
std::string format_file_time_with_seconds(uint64_t file_time);

// What a backup folder's name says: "backup_<stamp>[_<kind>][_<n>]".
struct BackupNameParts {
    bool stamped = false;  // it begins with "backup_YYYYmmdd_HHMMSS"
    std::string stamp;     // "YYYYmmdd_HHMMSS" when stamped
    std::string kind;      // "before_restore", "before_import", ...; empty for none
    uint64_t number = 1;   // n of a trailing "_n" (the n-th backup of its second); 1 without
};
BackupNameParts backup_name_parts(std::string_view name);

// The folders directly inside `folder` (links to folders count), in the file system's order.
// Empty when it cannot be read.
std::vector<std::filesystem::path> subfolders(const std::filesystem::path& folder);

// The folders directly inside `saves_dir` whose names begin with "backup_", newest first: in the
// order the record beside them says they were made (a clock that goes back does not reorder
// them), then those it does not know by the time stamp, then by the number after it within one
// second, then by the name text descending. Empty when `saves_dir` cannot be read.
std::vector<std::filesystem::path> list_backups(const std::filesystem::path& saves_dir);

// Records in `saves_dir` that the backup `folder_name` is the newest made; forgets the names
// whose folders are gone. False when the record could not be written (it is then as it was).
bool record_backup_order(const std::filesystem::path& saves_dir, std::string_view folder_name);

// The number of line-feed bytes in the file; 0 when it cannot be opened.
int32_t count_line_feeds(const std::filesystem::path& file);

// SHA-256 of a regular file's bytes; nullopt when it cannot be read.
std::optional<platform::Sha256Digest> file_digest(const std::filesystem::path& file);

// Digests a copy took of the bytes it wrote, by source file path; a file without one is
// compared with its source byte for byte.
using CopyDigests = std::map<std::filesystem::path, platform::Sha256Digest>;

// True when `copy` holds every entry of `source` under exactly its name (a name the target folds
// into another's, as a case-blind folder does Map.sav and map.sav, is missing), files with the
// same bytes (not only the same size), folders with their whole contents, links as some entry
// of that name.
// Pipes and devices are not copied and not asked for.
// *missing, when given and empty, gets the first entry of the source the copy lacks.
bool copy_holds_everything(const std::filesystem::path& source, const std::filesystem::path& copy,
                           const CopyDigests* copied = nullptr,
                           std::filesystem::path* missing = nullptr);

// Creates `destination` with its missing parents and copies every entry of `source` into it,
// file by file (the shell's copy where that cannot copy an entry). True when the copy then holds
// every entry of the source. On failure *failed, when given, names the entry of the source that did
// not arrive (empty when that is not known).
bool copy_folder_contents(const std::filesystem::path& source,
                          const std::filesystem::path& destination,
                          std::filesystem::path* failed = nullptr);

// Copies `userdata` into saves/backup_<local time stamp>[_<kind>][_<n>], through a working
// folder that is never listed and is checked against `userdata` before it takes its name: a
// backup is whole or absent. Where `userdata` or `userdata/save` is a link to a folder
// elsewhere, the backup holds the files that folder holds. False when `userdata` is not a folder or
// the copy failed. The caller settles the player data first (settle_player_data).
bool make_backup(std::string_view kind);

// Removes "save.commit" and every "save.journal.*" directly inside `userdata`, so that the game
// does not replay an old journal over a save put in place behind its back. Errors are ignored.
void clear_save_journal();

// True when a link or junction lies anywhere in the tree (links are not entered).
bool holds_a_link(const std::filesystem::path& folder);

// The changes of the player data that go through a commit record, by where the record lies: a
// restore's in the build folder, a save import's in `userdata`, an avatar write's in the save.
enum class SaveChange { AvatarImport, SaveImport, Restore };

struct SettleReport {
    SettleFound found = SettleFound::Nothing;
    SaveChange change = SaveChange::AvatarImport;
};

// Notes, before a swap behind a link (a synced save) begins, the kind of change and the folder
// beside the linked folder that will hold its record, so that settle_player_data finds it even
// while the link names nothing; false when the note could not be written (the swap must not
// begin then). The swap forgets it once it is over.
bool note_linked_swap(SaveChange change, const std::filesystem::path& record_folder,
                      bool first_step_done = false);
void forget_linked_swap();

// Finishes or undoes what a crash left half done in the player data: a restore, a save import or
// an avatar write whose commit record stands is carried out, a new save never committed is
// removed, and working backup folders and temporary files of launchers that no longer run go.
// Runs at start and before every operation on the save; when it reports Stuck, nothing may
// change the save.
SettleReport settle_player_data();
// The line that tells the player what settling did; empty for Nothing.
std::string settle_message(const SettleReport& report);
// Whether that line is good news (green).
bool settle_ok(const SettleReport& report);

// The refusal of an operation while a record stands that cannot be carried out.
inline constexpr char kSaveUnsettled[] =
    "A change of the save that was cut short cannot be finished yet: nothing was changed. Close "
    "every program that uses the save and try again.";
