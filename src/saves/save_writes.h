// Changes of the save that a crash cannot split. Every new file is written first under a
// temporary name beside its target (or a whole new folder is filled beside the folder it
// replaces), and flushed, each name noted in this process's list of what it made before it is
// made; then the list and the folders are flushed, and a small commit record names them all,
// with the size and digest each target must hold, under a checksum; then each is renamed over
// its target (a folder: the old one aside, the new one in, the old one removed); then the record
// goes. A kill before the record leaves the old files (and temporaries that settle_save_writes
// removes, by the list); a kill after it leaves a record that settle_save_writes carries out to
// the end. docs/commit-record.md gives the format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Writes a new file (one that does not exist yet); true on success. Tests make it fail.
using FileWriter = std::function<bool(const std::filesystem::path&, std::span<const uint8_t>)>;

// The record's name inside the save folder.
inline constexpr const char* kSaveCommitRecord = "VorrinLauncher.commit";

// The list of what one process made in a folder: "<record name>.<process id>.made".
inline constexpr const char* kMadeListSuffix = ".made";

// The exit code of a process ended by the test switch LAUNCHER_TEST_CRASH_STEP (see commit).
inline constexpr int kTestCrashExitCode = 86;

// One step of a change of the save, counted for LAUNCHER_TEST_CRASH_STEP: the process ends there
// at once when the switch names this step. LAUNCHER_TEST_PAUSE_STEP instead prints "paused" on
// the error output at that step and waits for a line on the input (a test changes the disk
// meanwhile).
void save_write_step();

class SaveWriteSet {
  public:
    explicit SaveWriteSet(std::filesystem::path save_folder);
    SaveWriteSet(std::filesystem::path save_folder, FileWriter writer);
    ~SaveWriteSet();  // removes what was staged and never committed
    SaveWriteSet(const SaveWriteSet&) = delete;
    SaveWriteSet& operator=(const SaveWriteSet&) = delete;

    // Writes the new contents of `target`, a file inside the save folder (in it or in one of
    // its folders), under a temporary name beside it. False when that failed, or when a folder
    // or something else than a file holds the target's name.
    bool stage(const std::filesystem::path& target, std::span<const uint8_t> bytes);

    // Makes an empty folder beside `target` (a folder directly inside the set's folder, or a
    // name not taken yet) that takes its place whole at the commit; the caller fills it. Empty
    // when it cannot be made. A set holds either files or one folder.
    std::filesystem::path stage_folder(const std::filesystem::path& target);

    // What becomes of the folder a commit moved out of the way; removed by default. Whatever is
    // left of it afterwards is removed.
    void set_disposal(std::function<void(const std::filesystem::path&)> dispose);

    // Removes what was staged; nothing is committed afterwards.
    void discard();

    enum class Commit {
        Done,        // every target holds its new contents
        NotWritten,  // nothing changed
        Unfinished,  // the record stands: settle_save_writes finishes the change later
    };
    Commit commit();

  private:
    struct Staged {
        std::filesystem::path temp;
        std::filesystem::path target;
        std::filesystem::path aside;  // folders only: where the old folder goes
    };
    std::filesystem::path folder_;
    FileWriter writer_;
    struct Digest {
        uint64_t size = 0;
        std::string sha256;  // hex
    };
    // Notes `made` (inside the folder) in the list of what this process made, before it is made.
    bool note_made(const std::filesystem::path& made);
    void forget_made();
    std::function<void(const std::filesystem::path&)> dispose_;
    std::vector<Staged> staged_;
    std::vector<Digest> digests_;      // by staged_ entry; files only
    std::filesystem::path made_list_;  // empty until something is noted
    bool committed_ = false;
};

// What settling found of a change a crash cut short.
enum class SettleFound {
    Nothing,        // no record
    Finished,       // a record stood and its change was carried out to the end
    DamagedRecord,  // a record of the launcher's that does not check was removed, not acted on
    Undone,         // a change that never took effect was removed: the old files stay
    Lost,           // a record whose staged file is gone though part of it took effect: the save
                    // may hold part of the change (the backups hold it from before)
    Stuck,          // a record stands that cannot be carried out now (or the file system cannot
                    // say what stands): nothing may change the save
};

// Carries out a commit record that a crash left in `save_folder`, then removes what the lists of
// launchers no longer running say they made there (nothing else: a player's file named like a
// temporary stays). Only a regular file that begins with the record's header is taken for a
// record; a folder or a player's file of that name is left alone. True when no record is left.
// `found`, when given, says what there was.
bool settle_save_writes(const std::filesystem::path& save_folder, SettleFound* found = nullptr);

// After a settle, what still stands at the record's name in `folder` is not the launcher's (a
// folder, a player's file) and keeps every change there from being made. Empty when the name is
// free; else the sentence for the player that names it.
std::string record_place_taken(const std::filesystem::path& folder);

// Removes from `folder` the files "<name>.<process id>.<n>.tmp" that an atomic replace of one of
// the files `names` (a settings file, the backups' order record) leaves when it is cut short,
// for process ids that no longer run. Nothing else in the folder is touched.
void remove_stale_replace_temporaries(const std::filesystem::path& folder,
                                      std::span<const std::string_view> names);
