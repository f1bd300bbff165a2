#include "saves/backups.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menu/actions.h"
#include "menu/outcome.h"
#include "menu/pages.h"
#include "menu/refresh.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/tree.h"
#include "saves/restore.h"
#include "saves/save_progress.h"
#include "saves/save_tree.h"
#include "support/case_twin.h"
#include "support/held_file.h"
#include "support/menu_rows.h"

namespace {

namespace fs = std::filesystem;
using test_support::kNow;
using test_support::kStamp;
using test_support::read_text;
using test_support::tree;
using test_support::write_file;

const char kRestored[] = "Save restored. Your previous save is in the backups.";
const char kRestoreFailed[] = "The restore failed: your previous save is in the backups.";

class Backups : public test_support::SaveTree {
  protected:
    void make_userdata() {
        write_file(userdata("save/Map.sav"), "map");
        write_file(userdata("save/Pimlet.sav"), std::string("pim\0let", 7));
        write_file(userdata("save/Player.sav"), "player");
        write_file(userdata("save/houses/h1.bin"), "house");
        write_file(userdata("settings.dat"), "settings");
        fs::create_directories(userdata("empty"));
    }

    std::vector<std::string> backup_names() const {
        std::vector<std::string> names;
        for (const fs::path& b : state->backups)
            names.push_back(platform::path_to_utf8(b.filename()));
        return names;
    }
};

// [SECTION] Making backups

TEST_F(Backups, NamesCarryTheStampAndTheKind) {
    make_userdata();
    const struct {
        const char* kind;
        std::string folder;
    } rows[] = {
        {"", kStamp},
        // Within one second each backup gets the next number, whatever its kind, so that the
        // newest always sorts first.
        {"before_restore", std::string(kStamp) + "_before_restore_2"},
        {"before_import", std::string(kStamp) + "_before_import_3"},
        {"before_pimlet_import", std::string(kStamp) + "_before_pimlet_import_4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_TRUE(make_backup(row.kind));
        // A copy of what is inside userdata, not of a userdata folder.
        EXPECT_EQ(tree(saves(row.folder)), tree(userdata()));
    }
    // The four backups and the record of the order they were made in.
    EXPECT_EQ(tree(p().saves_dir).size(), 4u * (tree(userdata()).size() + 1) + 1);
    EXPECT_TRUE(fs::is_regular_file(saves(".backup_order")));
}

TEST_F(Backups, TheSameSecondKeepsBothBackups) {
    make_userdata();
    ASSERT_TRUE(make_backup(""));
    write_file(userdata("save/Map.sav"), "newer map");
    ASSERT_TRUE(make_backup(""));
    write_file(userdata("save/Map.sav"), "newest map");
    ASSERT_TRUE(make_backup(""));
    EXPECT_EQ(read_text(saves(kStamp) / "save/Map.sav"), "map");
    EXPECT_EQ(read_text(saves(std::string(kStamp) + "_2") / "save/Map.sav"), "newer map");
    EXPECT_EQ(read_text(saves(std::string(kStamp) + "_3") / "save/Map.sav"), "newest map");
    refresh_state(*state);
    EXPECT_EQ(backup_names(), (std::vector<std::string>{std::string(kStamp) + "_3",
                                                        std::string(kStamp) + "_2", kStamp}));

    platform::set_clock_for_tests(kNow + 1, 0);
    ASSERT_TRUE(make_backup(""));
    EXPECT_TRUE(fs::is_directory(saves("backup_20260105_213008")));
}

TEST_F(Backups, AnEmptyUserdataIsStillBackedUp) {
    fs::create_directories(userdata());
    ASSERT_TRUE(make_backup(""));
    EXPECT_TRUE(fs::is_directory(saves(kStamp)));
    EXPECT_TRUE(fs::is_empty(saves(kStamp)));

    refresh_state(*state);
    EXPECT_EQ(state->save_bytes, 0);
    EXPECT_EQ(state->save_date_text, "");
}

TEST_F(Backups, NothingToBackUpOrNowhereToPutIt) {
    EXPECT_FALSE(make_backup(""));
    EXPECT_FALSE(fs::exists(p().saves_dir));

    make_userdata();
    write_file(p().saves_dir, "a file where the backups folder would go");
    EXPECT_FALSE(make_backup(""));
    EXPECT_EQ(read_text(p().saves_dir), "a file where the backups folder would go");
}

TEST_F(Backups, ANameTakenByAFileGetsTheNextNumber) {
    make_userdata();
    write_file(saves(kStamp), "in the way");
    ASSERT_TRUE(make_backup(""));
    EXPECT_EQ(read_text(saves(kStamp)), "in the way");
    EXPECT_EQ(tree(saves(std::string(kStamp) + "_2")), tree(userdata()));
}

TEST_F(Backups, CopyFolderContentsOfAMissingFolderFails) {
    EXPECT_FALSE(copy_folder_contents(tmp / "missing", tmp / "to"));
    make_userdata();
    EXPECT_TRUE(copy_folder_contents(userdata(), tmp / "new/parents/to"));
    EXPECT_EQ(tree(tmp / "new/parents/to"), tree(userdata()));
}

TEST_F(Backups, EveryNameTheLauncherMakesSortsNewestFirst) {
    // In the order they were made: the list must give them back in reverse.
    const char* made[] = {
        "backup_20260105_213006_before_import_12",       "backup_20260105_213007",
        "backup_20260105_213007_before_import_2",        "backup_20260105_213007_3",
        "backup_20260105_213007_before_pimlet_import_4", "backup_20260105_213007_9",
        "backup_20260105_213007_before_restore_10",      "backup_20260105_213008",
    };
    make_userdata();
    for (const char* name : made)
        fs::create_directories(saves(name));
    std::vector<std::string> expected(std::rbegin(made), std::rend(made));
    refresh_state(*state);
    EXPECT_EQ(backup_names(), expected);

    // Each new one of the same second takes the next number, whatever its kind, and is listed
    // first: it was made last, whatever its stamp says (one folder is stamped a second later).
    ASSERT_TRUE(make_backup("before_import"));
    refresh_state(*state);
    expected.insert(expected.begin(), "backup_20260105_213007_before_import_11");
    EXPECT_EQ(backup_names(), expected);
}

// The backup made last is listed first, and so shown as BACKUP 1, whatever the clock did in
// between: the end of daylight saving, a clock set back, several backups in one second.
TEST_F(Backups, TheNewestBackupIsListedFirstWhateverTheClockDid) {
    struct Made {
        int64_t at;
        int32_t utc_offset;
    };
    struct Row {
        const char* name;
        std::vector<Made> made;
    };
    const Row rows[] = {
        // Stamped 22:30:07, then ten minutes later 21:40:07.
        {"daylight saving ends", {{kNow, 3600}, {kNow + 600, 0}}},
        {"the clock set back an hour", {{kNow, 0}, {kNow + 60, 0}, {kNow - 3600, 0}}},
        {"four stamped later, then the newest",
         {{kNow, 0}, {kNow + 1, 0}, {kNow + 2, 0}, {kNow + 3, 0}, {kNow - 3600, 0}}},
        {"one second", {{kNow, 0}, {kNow, 0}, {kNow, 0}}},
        {"the clock set back onto a backup's second", {{kNow, 0}, {kNow + 5, 0}, {kNow, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(p().saves_dir);
        for (size_t i = 0; i < row.made.size(); ++i) {
            platform::set_clock_for_tests(row.made[i].at, row.made[i].utc_offset);
            write_file(userdata("save/Map.sav"), "save " + std::to_string(i));
            ASSERT_TRUE(make_backup(""));
        }
        refresh_state(*state);
        ASSERT_EQ(state->backups.size(), row.made.size());
        for (size_t k = 0; k < row.made.size(); ++k) {
            EXPECT_EQ(read_text(state->backups[k] / "save/Map.sav"),
                      "save " + std::to_string(row.made.size() - 1 - k))
                << platform::path_to_utf8(state->backups[k].filename());
        }
        state->page = MenuPage::Saves;
        rebuild_rows(*state);
        int32_t first = test_support::row_of(*state, RowAction::RestoreBackup);
        ASSERT_GE(first, 0);
        EXPECT_EQ(state->rows[static_cast<size_t>(first)].label, "BACKUP 1");
        EXPECT_EQ(state->rows[static_cast<size_t>(first)].item, 0);
    }
}

// Backups the order record does not know (made before it was kept, or copied in by hand) come
// after the recorded ones, newest stamp first; without the record the stamps decide alone.
TEST_F(Backups, BackupsWithoutARecordKeepTheirOrderByStamp) {
    for (const char* old : {"backup_20251224_080000", "backup_20260101_100000_before_import",
                            "backup_20251230_120000"}) {
        write_file(saves(old) / "save/Map.sav", old);
    }
    write_file(userdata("save/Map.sav"), "now");
    platform::set_clock_for_tests(kNow - 86400 * 30, 0);  // a clock a month behind
    ASSERT_TRUE(make_backup(""));
    refresh_state(*state);
    EXPECT_EQ(backup_names(), (std::vector<std::string>{
                                  "backup_20251206_213007", "backup_20260101_100000_before_import",
                                  "backup_20251230_120000", "backup_20251224_080000"}));

    // A record that is lost, or holds lines that mean nothing, orders nothing.
    for (const char* record :
         {"", "x\n12\n 3 backup_20251224_080000\n-4 backup_20251230_120000\n"}) {
        SCOPED_TRACE(record);
        fs::remove(saves(".backup_order"));
        if (*record) write_file(saves(".backup_order"), record);
        refresh_state(*state);
        EXPECT_EQ(backup_names(),
                  (std::vector<std::string>{"backup_20260101_100000_before_import",
                                            "backup_20251230_120000", "backup_20251224_080000",
                                            "backup_20251206_213007"}));
    }
}

TEST_F(Backups, ACopyThatFailsLeavesNoBackupBehind) {
    make_userdata();
    // One file the copy cannot take: on Windows held open without sharing (the shell has been
    // seen to skip such a file and answer success); on POSIX one whose copy's path is too long.
    std::optional<test_support::HeldFile> held;
#ifdef _WIN32
    held.emplace(userdata("save/Player.sav"));
    ASSERT_TRUE(held->held());
#else
    // The file's own path just fits in PATH_MAX; its copy's, in the longer working folder,
    // does not.
    fs::path deep = userdata("deep");
    while (deep.native().size() + 201 < 4080)
        deep /= std::string(200, 'd');
    std::error_code ec;
    fs::create_directories(deep, ec);
    if (ec) GTEST_SKIP() << "cannot make a deep folder here: " << ec.message();
    write_file(deep / std::string(4094 - deep.native().size() - 1, 'f'), "x");
#endif
    EXPECT_FALSE(make_backup(""));
    refresh_state(*state);
    EXPECT_TRUE(state->backups.empty());
    // Nothing half made is left either, listed or not.
    std::error_code ec2;
    EXPECT_TRUE(!fs::exists(p().saves_dir) || fs::is_empty(p().saves_dir, ec2));

    // A restore that needs that backup first changes nothing.
    write_file(saves("backup_20251224_080000/save/Map.sav"), "old map");
    apply_outcome(*state, restore_backup(*state, saves("backup_20251224_080000")));
    EXPECT_EQ(state->status_text, "The save could not be backed up: nothing was changed.");
    EXPECT_EQ(read_text(userdata("save/Map.sav")), "map");
}

// A copy counts as whole only when every source entry is there under exactly its name with the
// same bytes: a change that keeps the size, or a name in another case, is a copy that lost a
// file.
TEST_F(Backups, ACopyIsCheckedByContentAndByExactName) {
    const fs::path source = tmp / "source";
    write_file(source / "save/Map.sav", "island A");
    write_file(source / "save/Player.sav", "player");
    write_file(source / "save/Ugc/face.bin", "face");
    const fs::path copy = tmp / "copy";
    struct Row {
        const char* name;
        std::function<void()> spoil;
        bool whole;
    };
    const Row rows[] = {
        {"a faithful copy", [] {}, true},
        {"other bytes of the same size", [&] { write_file(copy / "save/Map.sav", "island B"); },
         false},
        {"a file cut short", [&] { write_file(copy / "save/Map.sav", "island"); }, false},
        {"a file left out", [&] { fs::remove(copy / "save/Player.sav"); }, false},
        {"a name in another case",
         [&] {
             fs::rename(copy / "save/Map.sav", copy / "save/map.tmp");
             fs::rename(copy / "save/map.tmp", copy / "save/map.sav");
         },
         false},
        {"a folder emptied", [&] { fs::remove(copy / "save/Ugc/face.bin"); }, false},
        {"more in the copy than in the source", [&] { write_file(copy / "save/old.bin", "x"); },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(copy);
        fs::copy(source, copy, fs::copy_options::recursive);
        row.spoil();
        EXPECT_EQ(copy_holds_everything(source, copy), row.whole);
    }

    // The digests a copy took of what it wrote are what the copy is held to: a source that
    // changed since does not count, a file whose copy differs from them does.
    fs::remove_all(copy);
    fs::copy(source, copy, fs::copy_options::recursive);
    CopyDigests copied{{source / "save/Map.sav", *file_digest(copy / "save/Map.sav")}};
    write_file(source / "save/Map.sav", "island C");
    EXPECT_TRUE(copy_holds_everything(source, copy, &copied));
    EXPECT_FALSE(copy_holds_everything(source, copy));
    copied[source / "save/Player.sav"] = *file_digest(source / "save/Map.sav");
    EXPECT_FALSE(copy_holds_everything(source, copy, &copied));
}

// Two names that differ only in case, in a case-sensitive save folder (a Linux folder under
// Wine): a backup into a folder that holds them apart has both, byte for byte; one into a folder
// that folds them together would hold one name with the other's bytes, and fails with the
// backup's line instead, leaving no backup and the save as it was.
TEST_F(Backups, CaseTwinsAreBackedUpApartOrTheBackupFails) {
    struct Row {
        const char* name;
        const char* first;  // in save/
        const char* twin;
    };
    const Row rows[] = {
        {"files of one size", "Map.sav", "map.sav"},
        {"folders", "Ugc/face.bin", "ugc/face.bin"},
    };
#ifdef _WIN32
    const bool held_apart = false;  // the Windows build's folders match names without case
#else
    const bool held_apart = true;
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(userdata());
        fs::remove_all(p().saves_dir);
        write_file(userdata("save") / row.first, "island A");
        write_file(userdata("save/Player.sav"), "player");
        if (!test_support::write_case_twin(userdata("save"), row.twin, "island B")) {
            GTEST_SKIP() << "no case-sensitive folder can be made here";
        }
        state->page = MenuPage::Saves;
        rebuild_rows(*state);
        state->focused_row = test_support::row_of(*state, RowAction::BackUpNow);
        activate_row(*state);
        EXPECT_EQ(state->status_text, held_apart
                                          ? "Backup made."
                                          : "The backup could not be made: the save is as it was.");
        EXPECT_EQ(state->status_ok, held_apart);
        ASSERT_EQ(state->backups.size(), held_apart ? 1u : 0u);
        if (held_apart) {
            EXPECT_EQ(read_text(saves(kStamp) / "save" / row.first), "island A");
            EXPECT_EQ(read_text(saves(kStamp) / "save" / row.twin), "island B");
        } else {
            // Nothing half made is left either.
            std::error_code ec;
            EXPECT_TRUE(!fs::exists(p().saves_dir) || fs::is_empty(p().saves_dir, ec));
        }
        EXPECT_EQ(read_text(userdata("save") / row.first), "island A");
        EXPECT_EQ(read_text(userdata("save/Player.sav")), "player");
    }
}

TEST_F(Backups, WorkLeftByACrashIsRemovedAtTheNextStart) {
    make_userdata();
    write_file(saves(".partial_2147483632_0/save/Map.sav"), "half");
    write_file(saves(".partial_" + std::to_string(platform::current_process_id()) + "_3/x"),
               "half");
    write_file(saves("backup_20251224_080000/save/Map.sav"), "kept");
    settle_player_data();
    EXPECT_EQ(tree(p().saves_dir), (std::map<std::string, std::string>{
                                       {"backup_20251224_080000", "<folder>"},
                                       {"backup_20251224_080000/save", "<folder>"},
                                       {"backup_20251224_080000/save/Map.sav", "kept"},
                                   }));
}

TEST_F(Backups, LinksAreCopiedAsLinksAndNeverFollowedWhenRemoving) {
    make_userdata();
    const fs::path outside = tmp / "outside";
    write_file(outside / "precious.txt", "not the save's");
    std::error_code ec;
    fs::create_directory_symlink(outside, userdata("save/linked"), ec);
    if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
    fs::create_directory_symlink(outside, userdata("save.journal.link"), ec);
#ifndef _WIN32
    // A link that names nothing must not make every backup fail.
    fs::create_symlink(tmp / "nothing", userdata("dangling"));
#endif
    ASSERT_TRUE(make_backup(""));
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(saves(kStamp) / "save/linked"));
    EXPECT_TRUE(fs::is_symlink(saves(kStamp) / "dangling"));
#endif
    clear_save_journal();
    EXPECT_EQ(platform::entry_info(userdata("save.journal.link")).kind,
              platform::EntryKind::Missing);
    EXPECT_TRUE(platform::remove_tree(userdata("save")));
    EXPECT_FALSE(fs::exists(userdata("save")));
    EXPECT_EQ(read_text(outside / "precious.txt"), "not the save's");
}

// The progress of a backup ends at its total, also where a link in the save is copied as a
// link (not what it names), and on Windows, where the launcher cannot copy a link and the
// shell's copy takes over.
TEST_F(Backups, TheProgressOfABackupReachesItsTotal) {
    make_userdata();
    write_file(tmp / "outside" / "big.bin", std::string(5000, 'b'));
    std::error_code ec;
    fs::create_directory_symlink(tmp / "outside", userdata("save/linked"), ec);
    if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
    const fs::path sources[] = {userdata()};
    begin_save_progress(sources);
    const SaveProgress before = save_progress();
    EXPECT_EQ(before.files_done, 0u);
    EXPECT_GT(before.files_total, 0u);
    ASSERT_TRUE(make_backup(""));
    const SaveProgress after = save_progress();
    EXPECT_EQ(after.files_total, before.files_total);
    EXPECT_EQ(after.files_done, after.files_total);
    EXPECT_EQ(after.bytes_done, after.bytes_total);
    EXPECT_EQ(counted_save_progress().files_done, after.files_total);  // none counted twice
}

// What the shell's copy carries (on Windows, for what the launcher cannot copy itself) counts
// once it is checked, less what the launcher's own copy counted before it gave up: the count
// reaches the total and no further, whichever part each copy took.
TEST_F(Backups, AShellCopyCountsWhatItCarried) {
    const fs::path source = tmp / "source";
    const auto name_of = [](int i) { return fs::path("Ugc") / std::to_string(i); };
    for (int i = 0; i < 4; ++i)
        write_file(source / name_of(i), std::string(100 * (i + 1), 'x'));
    const fs::path sources[] = {source};
    for (int own = 0; own <= 4; ++own) {
        SCOPED_TRACE(testing::Message() << own << " of 4 copied by the launcher first");
        fs::remove_all(tmp / "copy");
        begin_save_progress(sources);
        const SaveProgress before = counted_save_progress();
        fs::create_directories(tmp / "copy" / "Ugc");
        for (int i = 0; i < own; ++i)
            ASSERT_TRUE(
                platform::copy_file_replacing(source / name_of(i), tmp / "copy" / name_of(i)));
        count_tree_copied(source, before);
        const SaveProgress after = counted_save_progress();
        EXPECT_EQ(after.files_done, 4u);
        EXPECT_EQ(after.bytes_done, 1000u);
        EXPECT_EQ(after.files_total, 4u);
        EXPECT_EQ(after.bytes_total, 1000u);
    }
}

TEST_F(Backups, RestoreWhereTheRecycleBinRefusesRemovesTheCurrentSaveForGood) {
    make_userdata();
    write_file(userdata("save.journal.1"), "current journal");
    auto previous = tree(userdata());
    write_file(saves("backup_20251224_080000/save/Map.sav"), "old map");
    auto restored = tree(saves("backup_20251224_080000"));
    {
        test_support::ScopedNoTrash no_trash(tmp / "no trash");
        apply_outcome(*state, restore_backup(*state, saves("backup_20251224_080000")));
    }
    EXPECT_EQ(state->status_text, kRestored);
    // The current journal is not left for the game to replay over the restored save.
    EXPECT_EQ(tree(userdata()), restored);
    EXPECT_EQ(tree(saves(std::string(kStamp) + "_before_restore")), previous);
}

// [SECTION] What refresh_state reads

TEST_F(Backups, ListNewestFirstAndOnlyBackupFolders) {
    for (const char* folder : {"backup_20260101_100000", "backup_20260102_090000_before_import",
                               "backup_20260102_090000", "backup_", "Backup_x", "backup",
                               "old_backup_20260103_000000"}) {
        fs::create_directories(saves(folder));
    }
    write_file(saves("backup_20260104_000000"), "a file, not a backup");

    refresh_state(*state);
    EXPECT_EQ(backup_names(), (std::vector<std::string>{"backup_20260102_090000_before_import",
                                                        "backup_20260102_090000",
                                                        "backup_20260101_100000", "backup_"}));
    for (const fs::path& b : state->backups)
        EXPECT_EQ(b.parent_path(), p().saves_dir);

    fs::remove_all(p().saves_dir);
    refresh_state(*state);
    EXPECT_TRUE(state->backups.empty());
}

TEST_F(Backups, ShaderPairsAreLineFeeds) {
    const struct {
        const char* name;
        std::string bytes;
        int32_t count;
    } rows[] = {
        {"empty", "", 0},
        {"two lines", "a b\nc d\n", 2},
        {"no final line feed", "a b\nc d\ne f", 2},
        {"CR LF", "a\r\nb\r\n", 2},
        {"bare CR", "a\rb\r", 0},
        {"bytes of any kind", std::string("\0\n\xff\n", 4), 2},
    };
    fs::path pairs = p().shader_cache_dir / "pairs.txt";
    refresh_state(*state);
    EXPECT_EQ(state->shader_pair_count, 0);  // no file
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        write_file(pairs, row.bytes);
        refresh_state(*state);
        EXPECT_EQ(state->shader_pair_count, row.count);
    }
    fs::remove(pairs);
    fs::create_directories(pairs);
    refresh_state(*state);
    EXPECT_EQ(state->shader_pair_count, 0);
}

TEST_F(Backups, SaveSizeAndNewestDate) {
    write_file_at(userdata("save/Map.sav"), std::string(1000, 'm'), -86400);
    write_file_at(userdata("save/deep/er/x.bin"), std::string(24, 'x'), 0);  // Jan 05, 21:30
    write_file_at(userdata("old.txt"), "12345", -400 * 86400);
    fs::create_directories(userdata("save/empty"));

    refresh_state(*state);
    EXPECT_EQ(state->save_bytes, 1029);
    EXPECT_EQ(state->save_date_text, "Jan 05, 21:30");
    EXPECT_EQ(state->game_folder, p().build_dir / "dump");

    fs::remove_all(userdata());
    refresh_state(*state);
    EXPECT_EQ(state->save_bytes, 0);
    EXPECT_EQ(state->save_date_text, "");
}

TEST_F(Backups, GameFolderFromTheLauncherSettingElseDump) {
    write_file(p().launcher_ini, "; chosen by the player\r\ngame = D:\\Spiele\\Vorrin Dump\r\n");
    state->launcher_ini.load(p().launcher_ini);
    refresh_state(*state);
    EXPECT_EQ(platform::path_to_utf8(state->game_folder), "D:\\Spiele\\Vorrin Dump");

    write_file(p().launcher_ini, "game =\r\n");
    state->launcher_ini.load(p().launcher_ini);
    refresh_state(*state);
    EXPECT_EQ(state->game_folder, p().build_dir / "dump");
}

// What a refresh reads shows in the rows of the page without anyone building them: the frame's
// check finds them out of date.
TEST_F(Backups, ARefreshShowsInTheRowsOfThePage) {
    state->page = MenuPage::Saves;
    refresh_state(*state);
    sync_rows(*state);
    ASSERT_FALSE(state->rows.empty());
    EXPECT_EQ(state->rows.at(3).label, "OPEN SAVE FOLDER");
    write_file(saves("backup_20251224_080000/save/Map.sav"), "map");
    refresh_state(*state);
    sync_rows(*state);
    EXPECT_EQ(state->rows.at(3).label, "BACKUP 1");
    EXPECT_TRUE(state->rows.at(3).value.ends_with("  -  Restore")) << state->rows.at(3).value;
}

TEST_F(Backups, TheFirstGamepadGivesTheControllerName) {
    ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
    refresh_state(*state);
    EXPECT_EQ(state->controller_name, "");

    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "Island Pad";
    SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    ASSERT_NE(id, 0u) << SDL_GetError();
    refresh_state(*state);
    EXPECT_EQ(state->controller_name, "Island Pad");

    SDL_DetachVirtualJoystick(id);
    refresh_state(*state);
    EXPECT_EQ(state->controller_name, "");
    SDL_Quit();
}

TEST(FileTime, FormatsLocalTime) {
    const uint64_t at_now = platform::kFileTimeOfUnixEpoch +
                            static_cast<uint64_t>(kNow) * platform::kFileTimeUnitsPerSecond;
    const struct {
        int64_t seconds_from_now;
        int32_t utc_offset;
        const char* text;
    } rows[] = {
        {0, 0, "Jan 05, 21:30"},
        {52, 0, "Jan 05, 21:30"},
        {53, 0, "Jan 05, 21:31"},
        {0, 3600, "Jan 05, 22:30"},
        {0, -22 * 3600, "Jan 04, 23:30"},
        {-4 * 86400 - 21 * 3600 - 30 * 60 - 8, 0, "Dec 31, 23:59"},
        {-4 * 86400 - 21 * 3600 - 30 * 60 - 7, 0, "Jan 01, 00:00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        platform::set_clock_for_tests(std::nullopt, row.utc_offset);
        uint64_t t =
            at_now + static_cast<uint64_t>(row.seconds_from_now *
                                           static_cast<int64_t>(platform::kFileTimeUnitsPerSecond));
        EXPECT_EQ(format_file_time(t), row.text);
    }
    platform::set_clock_for_tests(std::nullopt, std::nullopt);
}

// [SECTION] The save journal

TEST_F(Backups, ClearSaveJournalRemovesOnlyTheJournal) {
    const struct {
        const char* name;
        bool removed;
    } rows[] = {
        {"save.commit", true},
        {"save.journal.3", true},
        {"save.journal.", true},
        {"save.journal.12/part", true},  // a folder entry
        {"save.commit.bak", false},
        {"journal.save", false},
        {"Save.commit", false},
        {"save.journal", false},
        {"save/save.journal.1", false},  // only entries directly
                                         // inside userdata
        {"save/Map.sav", false},
    };
    for (const auto& row : rows)
        write_file(userdata(row.name), row.name);
    // Windows drops a final dot and ignores case, so some names cannot exist there as written.
    std::set<std::string> listed;
    for (const auto& entry : fs::directory_iterator(userdata())) {
        listed.insert(platform::path_to_utf8(entry.path().filename()));
    }

    clear_save_journal();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string_view name = row.name;
        if (!listed.count(std::string(name.substr(0, name.find('/'))))) continue;
        EXPECT_EQ(fs::exists(userdata(row.name)), !row.removed);
    }
    EXPECT_FALSE(fs::exists(userdata("save.journal.12")));
}

// [SECTION] Restore

TEST_F(Backups, RestoreKeepsThePreviousSaveByteForByte) {
    make_userdata();
    write_file(userdata("only_in_current"), "current");
    auto previous = tree(userdata());
    write_file(saves("backup_20251224_080000/save/Map.sav"), "christmas map");
    write_file(saves("backup_20251224_080000/save/Player.sav"), "christmas player");
    auto restored = tree(saves("backup_20251224_080000"));

    apply_outcome(*state, restore_backup(*state, saves("backup_20251224_080000")));

    EXPECT_EQ(state->status_text, kRestored);
    EXPECT_TRUE(state->status_ok);
    EXPECT_EQ(tree(userdata()), restored);
    EXPECT_EQ(tree(saves(std::string(kStamp) + "_before_restore")), previous);
    EXPECT_EQ(tree(saves("backup_20251224_080000")), restored);
    // The old userdata went to the Recycle Bin, not merged into the restored one.
    EXPECT_FALSE(fs::exists(userdata("only_in_current")));
    ASSERT_EQ(state->backups.size(), 2u);  // refreshed
    EXPECT_EQ(state->backups[0].filename(), std::string(kStamp) + "_before_restore");
}

TEST_F(Backups, RestoreWithoutUserdataMakesNoBackup) {
    write_file(saves("backup_20251224_080000/save/Map.sav"), "map");
    apply_outcome(*state, restore_backup(*state, saves("backup_20251224_080000")));
    EXPECT_EQ(state->status_text, kRestored);
    EXPECT_TRUE(state->status_ok);
    EXPECT_EQ(read_text(userdata("save/Map.sav")), "map");
    EXPECT_EQ(state->backups.size(), 1u);
    EXPECT_EQ(state->save_bytes, 3);
}

TEST_F(Backups, RestoreFailuresLeaveUserdataAlone) {
    make_userdata();
    auto previous = tree(userdata());
    write_file(tmp / "elsewhere/backup_20251224_080000/save/Map.sav", "map");

    // The backup before the restore cannot be made: a file holds the backups folder's name.
    write_file(p().saves_dir, "in the way");
    apply_outcome(*state, restore_backup(*state, tmp / "elsewhere/backup_20251224_080000"));
    EXPECT_EQ(state->status_text, "The save could not be backed up: nothing was changed.");
    EXPECT_FALSE(state->status_ok);
    EXPECT_EQ(tree(userdata()), previous);
    fs::remove(p().saves_dir);

    // The backup has gone since the list was read.
    state->status_ok = true;
    apply_outcome(*state, restore_backup(*state, saves("backup_20251231_235959")));
    EXPECT_EQ(state->status_text, kRestoreFailed);
    EXPECT_FALSE(state->status_ok);
    EXPECT_EQ(tree(userdata()), previous);

    // A folder the launcher did not make stands where the restore's record goes: named, before
    // any backup, and left as it is.
    const fs::path in_place = p().build_dir / "VorrinLauncher.commit";
    fs::create_directories(in_place);
    const auto everything_before = tree(p().build_dir);
    apply_outcome(*state, restore_backup(*state, tmp / "elsewhere/backup_20251224_080000"));
    EXPECT_EQ(state->status_text,
              "Nothing was restored: " + platform::path_to_utf8(in_place) +
                  " stands where the launcher keeps its record of a change, and the launcher did "
                  "not make it. Move it elsewhere, then try again.");
    EXPECT_FALSE(state->status_ok);
    EXPECT_EQ(tree(p().build_dir), everything_before);
}

}  // namespace
