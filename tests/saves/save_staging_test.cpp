// Import and restore put a whole new save in place in one step, or leave the old one as it was:
// failures at each place, a record left by a crash in each state, a record that cannot be
// carried out, a `userdata` that cannot be moved, names the Windows path rules would change, and
// a replaced file's read-only mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "dead_launcher.h"
#include "menu/outcome.h"
#include "menu/pages.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/tree.h"
#include "save_fixtures.h"
#include "saves/backups.h"
#include "saves/pimlet_import.h"
#include "saves/restore.h"
#include "saves/save_import.h"
#include "saves/save_tree.h"
#include "saves/save_writes.h"
#include "support/held_file.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using test_support::kStamp;
using test_support::read_text;
using test_support::tree;
using test_support::write_file;

const char kImported[] = "Save imported. Your previous save is in the backups.";
const char kImportFailed[] = "The import failed: your previous save is in the backups.";
const char kRestored[] = "Save restored. Your previous save is in the backups.";
const char kRestoreNotCleared[] =
    "The restore failed: the current save could not be removed. It is in the backups.";

// A temporary name of a process that has ended: no system hands out an id this high.
std::string dead(const std::string& name, int n = 0) {
    return name + ".2147483632." + std::to_string(n) + ".tmp";
}

// Names that no finished change leaves anywhere.
std::string leftovers(const fs::path& root) {
    std::string found;
    for (const auto& [name, what] : tree(root)) {
        if (name.ends_with(".tmp") || name.find(kSaveCommitRecord) != std::string::npos ||
            name.find("/.partial_") != std::string::npos) {
            found += name + ";";
        }
    }
    return found;
}

class SaveStaging : public test_support::SaveTree {
  protected:
    void TearDown() override {
        lift_limit();
        SaveTree::TearDown();
    }
    void make_current_save() {
        for (const char* name : {"Map", "Pimlet", "Player"})
            write_file(userdata("save/" + std::string(name) + ".sav"), std::string("old ") + name);
        write_file(userdata("save/Ugc/UgcFacePaint001.canvas.zs"), "old canvas");
        write_file(userdata("save/notes.txt"), "loose, stays");
        write_file(userdata("settings.dat"), "settings");
    }
    void make_chosen_save() {
        for (const char* name : {"Map", "Pimlet", "Player"})
            write_file(tmp / "chosen" / (std::string(name) + ".sav"), std::string("new ") + name);
        write_file(tmp / "chosen/Ugc/UgcFacePaint002.canvas.zs", "new canvas");
    }
    fs::path before(const char* kind) const { return saves(std::string(kStamp) + "_" + kind); }

    // A write past `bytes` fails (EFBIG) from here on, on POSIX.
    bool limit_file_size(uint64_t bytes) {
#ifdef _WIN32
        (void)bytes;
        return false;
#else
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        limited_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        return limited_;
#endif
    }
    void lift_limit() {
#ifndef _WIN32
        if (!limited_) return;
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_DFL);
        limited_ = false;
#endif
    }
    bool limited_ = false;
};

// [SECTION] A failure anywhere leaves the old save

// A source file that cannot be copied, at each place of the copy: the line names it, `userdata`
// is as it was byte for byte, and the backup made first holds it too.
TEST_F(SaveStaging, AnImportThatFailsAnywhereLeavesTheSaveAsItWas) {
    const char* const places[] = {"Map.sav", "Player.sav", "Ugc/UgcFacePaint002.canvas.zs",
                                  "Ugc/deeper/big.bin"};
    for (const char* place : places) {
        SCOPED_TRACE(place);
        fs::remove_all(p().build_dir / "userdata");
        fs::remove_all(p().saves_dir);
        fs::remove_all(tmp / "chosen");
        make_current_save();
        make_chosen_save();
        const auto previous = tree(userdata());
        std::optional<test_support::HeldFile> held;
#ifdef _WIN32
        write_file(tmp / "chosen" / place, "cannot be read");
        held.emplace(tmp / "chosen" / place);
        ASSERT_TRUE(held->held());
#else
        // Bigger than every other file, and over the limit set below.
        write_file(tmp / "chosen" / place, std::string(256 * 1024, 'b'));
        ASSERT_TRUE(limit_file_size(128 * 1024));
#endif
        apply_outcome(*state, import_save(*state, tmp / "chosen"));
        lift_limit();
        held.reset();
        // The line names the file that could not be copied.
        EXPECT_EQ(state->status_text, "The import failed: " + std::string(place) +
                                          " could not be copied. Your previous save is in the "
                                          "backups.");
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(tree(userdata()), previous);
        EXPECT_EQ(tree(before("before_import")), previous);
        EXPECT_EQ(leftovers(p().build_dir), "");
    }
}

TEST_F(SaveStaging, ARestoreThatFailsLeavesTheSaveAsItWas) {
    make_current_save();
    write_file(saves("backup_20251224_080000/save/Map.sav"), "restored map");
    write_file(saves("backup_20251224_080000/save/big.bin"), std::string(256 * 1024, 'b'));
    const auto previous = tree(userdata());
    std::optional<test_support::HeldFile> held;
#ifdef _WIN32
    held.emplace(saves("backup_20251224_080000/save/big.bin"));
    ASSERT_TRUE(held->held());
#else
    ASSERT_TRUE(limit_file_size(128 * 1024));
#endif
    apply_outcome(*state, restore_backup(*state, saves("backup_20251224_080000")));
    lift_limit();
    held.reset();
    EXPECT_EQ(state->status_text, "The restore failed: your previous save is in the backups.");
    EXPECT_EQ(tree(userdata()), previous);
    EXPECT_EQ(tree(before("before_restore")), previous);
    EXPECT_EQ(leftovers(p().build_dir), "");
}

// A mount point (POSIX) or a folder with a file held open inside without delete sharing
// (Windows) cannot be moved away whole: the restore says so and empties nothing.
TEST_F(SaveStaging, ARestoreThatCannotMoveUserdataAwayTouchesNothing) {
    make_current_save();
    write_file(saves("backup_20251224_080000/save/Map.sav"), "restored map");
    std::optional<test_support::HeldFile> held;
#ifdef _WIN32
    held.emplace(userdata("settings.dat"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(held->held());
#else
    if (geteuid() != 0) GTEST_SKIP() << "mounting a folder needs root";
    const auto contents = tree(userdata());
    fs::create_directories(tmp / "mounted");
    if (mount(userdata().c_str(), (tmp / "mounted").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount((tmp / "mounted").c_str(), userdata().c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "no bind mounts here";
    }
#endif
    const auto previous = tree(userdata());
    apply_outcome(*state, restore_backup(*state, saves("backup_20251224_080000")));
    const auto after = tree(userdata());
    held.reset();
#ifndef _WIN32
    umount2(userdata().c_str(), MNT_DETACH);
    umount2((tmp / "mounted").c_str(), MNT_DETACH);
#endif
#ifdef _WIN32
    // Wine lets a folder with open files move; Windows does not.
    if (state->status_text == kRestored) GTEST_SKIP() << "this system moves such a folder";
#endif
    EXPECT_EQ(state->status_text, kRestoreNotCleared);
    EXPECT_FALSE(state->status_ok);
    EXPECT_EQ(after, previous);
    EXPECT_EQ(tree(before("before_restore")), previous);
    EXPECT_EQ(leftovers(p().build_dir), "");
}

TEST_F(SaveStaging, RestoreIsRefusedWhileAGameRuns) {
    make_current_save();
    write_file(saves("backup_20251224_080000/save/Map.sav"), "restored map");
    expect_refused_while_a_game_runs(
        [&] { apply_outcome(*state, restore_backup(*state, saves("backup_20251224_080000"))); },
        "Close the game before restoring a save.");
    EXPECT_EQ(state->status_text, kRestored);
    EXPECT_EQ(tree(userdata()), tree(saves("backup_20251224_080000")));
}

// [SECTION] A record that cannot be carried out

// An avatar write cut short after its record, whose rename cannot happen now (a folder holds
// the name Pimlet.sav; on Windows, another program holds Pimlet.sav open with read and write
// sharing but no delete sharing): no operation may change the save, and nothing is carried out
// later over an imported one.
TEST_F(SaveStaging, AStuckRecordStopsEveryChangeOfTheSave) {
    const struct {
        const char* what;
        bool folder;  // else a held file
    } blockers[] = {{"a folder in the way", true}, {"a file held without delete sharing", false}};
    for (const auto& blocker : blockers) {
        SCOPED_TRACE(blocker.what);
        fs::remove_all(p().build_dir / "userdata");
        fs::remove_all(p().saves_dir);
        fs::remove_all(tmp / "chosen");
        make_current_save();
        make_chosen_save();
        write_file(saves("backup_20251224_080000/save/Map.sav"), "restored map");
        std::optional<test_support::HeldFile> held;
        if (blocker.folder) {
            fs::remove(userdata("save/Pimlet.sav"));
            write_file(userdata("save/Pimlet.sav/in the way"), "x");
        } else {
#ifdef _WIN32
            held.emplace(userdata("save/Pimlet.sav"), FILE_SHARE_READ | FILE_SHARE_WRITE);
            ASSERT_TRUE(held->held());
#else
            continue;  // POSIX lets a rename replace an open file
#endif
        }
        write_file(userdata("save/" + dead("Pimlet.sav")), "stale pimlet");
        write_file(userdata("save") / kSaveCommitRecord,
                   "VorrinLauncher commit 1\n" + dead("Pimlet.sav") + "\tPimlet.sav\nend\n");
        fixtures::write_file(tmp / "Avatar.vkp", fixtures::sample_avatar(3, false).file());

        const struct {
            const char* what;
            std::function<void()> run;
        } rows[] = {
            {"import", [&] { apply_outcome(*state, import_save(*state, tmp / "chosen")); }},
            {"restore",
             [&] {
                 apply_outcome(*state, restore_backup(*state, saves("backup_20251224_080000")));
             }},
            {"avatar import", [&] { apply_outcome(*state, import_pimlet(*state, 0, "Anyone")); }},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.what);
            state->pimlet_bytes = fixtures::sample_avatar(3, false).layout();
            state->pimlet_path = tmp / "Avatar.vkp";
            const auto before_tree = everything();
            row.run();
            EXPECT_EQ(state->status_text, kSaveUnsettled);
            EXPECT_FALSE(state->status_ok);
            EXPECT_EQ(everything(), before_tree);
            EXPECT_TRUE(fs::exists(userdata("save") / kSaveCommitRecord));
        }
        // Once the way is clear the record is carried out, and the import then replaces it.
        held.reset();
        if (blocker.folder) fs::remove_all(userdata("save/Pimlet.sav"));
        apply_outcome(*state, import_save(*state, tmp / "chosen"));
        EXPECT_EQ(state->status_text, kImported);
        EXPECT_EQ(read_text(userdata("save/Pimlet.sav")), "new Pimlet");
        EXPECT_EQ(settle_player_data().found, SettleFound::Nothing);
        EXPECT_EQ(read_text(userdata("save/Pimlet.sav")), "new Pimlet");
        EXPECT_EQ(leftovers(userdata()), "");
    }
}

// [SECTION] A crash at each point of a folder swap

// The states a kill can leave a swap of `userdata/save` in, and what the next settle makes of
// each: finished from the record on, undone before it; a record of either format.
TEST_F(SaveStaging, ASwapCutShortIsFinishedOrUndone) {
    const std::string fresh = dead("save.new");
    const std::string aside = dead("save.old");
    const std::string swap = "swap\t" + fresh + "\tsave\t" + aside + "\n";
    const struct {
        const char* what;
        bool record, fresh, target, aside;
        SettleFound found;
        const char* map;  // Map.sav afterwards; null for no save at all
    } rows[] = {
        {"filled, no record", false, true, true, false, SettleFound::Undone, "old"},
        {"record written", true, true, true, false, SettleFound::Finished, "new"},
        {"old moved aside", true, true, false, true, SettleFound::Finished, "new"},
        {"new in place", true, false, true, true, SettleFound::Finished, "new"},
        {"old removed", true, false, true, false, SettleFound::Finished, "new"},
        {"the new folder gone, the old one aside", true, false, false, true, SettleFound::Undone,
         "old"},
        {"the new folder gone, and no save", true, false, false, false, SettleFound::Lost, nullptr},
    };
    for (bool checked : {true, false}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (checked ? "" : ", first format"));
            fs::remove_all(userdata());
            fs::create_directories(userdata());
            if (row.target) write_file(userdata("save/Map.sav"), row.fresh ? "old" : "new");
            if (row.fresh) write_file(userdata(fresh + "/Map.sav"), "new");
            if (row.aside) write_file(userdata(aside + "/Map.sav"), "old");
            write_file(userdata() / test_support::made_list_name(),
                       test_support::made_list({fresh, aside, dead(kSaveCommitRecord)}));
            if (row.record) {
                write_file(userdata() / kSaveCommitRecord,
                           checked ? test_support::checked_record(swap)
                                   : test_support::first_format_record(swap));
            }
            SettleReport report = settle_player_data();
            EXPECT_EQ(report.found, row.found);
            EXPECT_EQ(report.change, SaveChange::SaveImport);
            std::map<std::string, std::string> expected;
            if (row.map) expected = {{"save", "<folder>"}, {"save/Map.sav", row.map}};
            EXPECT_EQ(tree(userdata()), expected);
        }
    }
    EXPECT_EQ(settle_message({SettleFound::Undone, SaveChange::SaveImport}),
              "A save import that was cut short was undone: the save is as it was before it.");
    EXPECT_EQ(settle_message({SettleFound::Finished, SaveChange::Restore}),
              "A restore that was cut short is now finished.");
}

// [SECTION] Names and attributes

// Every entry of the chosen save arrives under its own name, also names that the Windows path
// rules would cut ("Ugc ", "x."), byte for byte.
TEST_F(SaveStaging, EveryEntryArrivesUnderItsOwnName) {
    make_current_save();
    make_chosen_save();
    const char* const names[] = {"Ugc ", "dots.", "plain"};
    for (const char* name : names) {
        const fs::path folder = tmp / "chosen" / platform::utf8_to_path(name);
        ASSERT_TRUE(platform::make_folder(folder)) << name;
        const std::string text = std::string("inside ") + name;
        ASSERT_TRUE(
            platform::write_new_file(folder / platform::utf8_to_path(std::string("f") + name),
                                     {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
    }
    apply_outcome(*state, import_save(*state, tmp / "chosen"));
    EXPECT_EQ(state->status_text, kImported);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const fs::path file = userdata("save") / platform::utf8_to_path(name) /
                              platform::utf8_to_path(std::string("f") + name);
        std::vector<uint8_t> got;
        ASSERT_TRUE(platform::read_file(file, 1024, got));
        EXPECT_EQ(std::string(got.begin(), got.end()), std::string("inside ") + name);
    }
    // Nothing arrived under a name cut short ("Ugc" holds only what the chosen Ugc held).
    EXPECT_EQ(platform::list_folder(userdata("save/Ugc")),
              std::vector<fs::path>{fs::path("UgcFacePaint002.canvas.zs")});
    EXPECT_FALSE(platform::exists(userdata("save/dots")));
    // The temporary folder's own removal does not take such names.
    for (const fs::path& root : {tmp / "chosen", userdata("save"), before("before_import")})
        platform::remove_tree(root);
}

// A read-only save file stays read-only after an avatar write replaced it.
TEST_F(SaveStaging, AReplacedFileKeepsItsReadOnlyMark) {
    fixtures::SaveFixture save = fixtures::standard_save();
    write_file(userdata("save/Map.sav"), "map");
    fixtures::write_file(userdata("save/Pimlet.sav"), save.pimlet.build());
    fixtures::write_file(userdata("save/Player.sav"), save.player.build());
    fs::permissions(userdata("save/Pimlet.sav"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::perms before_perms = fs::status(userdata("save/Pimlet.sav")).permissions();
    const auto old_pimlet = fixtures::read_file(userdata("save/Pimlet.sav"));
    fixtures::write_file(tmp / "Avatar.vkp", fixtures::sample_avatar(3, false).file());
    apply_outcome(*state, begin_pimlet_import(*state, tmp / "Avatar.vkp"));
    ASSERT_EQ(state->page, MenuPage::AvatarTarget) << state->status_text;
    apply_outcome(*state, import_pimlet(*state, 0, state->residents.at(0).name));
    EXPECT_TRUE(state->status_ok) << state->status_text;
    EXPECT_NE(fixtures::read_file(userdata("save/Pimlet.sav")), old_pimlet);
    EXPECT_EQ(fs::status(userdata("save/Pimlet.sav")).permissions(), before_perms);
    EXPECT_EQ(fs::status(userdata("save/Player.sav")).permissions(),
              fs::status(userdata("save/Map.sav")).permissions());
    fs::permissions(userdata("save/Pimlet.sav"), fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
