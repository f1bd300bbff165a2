#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chooser_recorder.h"
#include "install/child_process.h"
#include "install/install_state.h"
#include "menu/controllers.h"
#include "menu/status_block.h"
#include "platform/fs.h"
#include "saves/backups.h"
#include "shell/input.h"

namespace {

namespace fs = std::filesystem;

class RowActions : public RecordedMenuTest {};

// [SECTION] Choosers: which rows open which, and where the answers go.

TEST_F(RowActions, EachChooserRowOpensItsKind) {
    struct Row {
        uint32_t page;
        std::string dump_folder;
        int32_t row;
        int32_t kind;
        const char* filter_name;  // null: a folder chooser
        const char* pattern;
        std::string default_location;
    };
    const Row rows[] = {
        {kSavesPage, "", 1, kChooseSaveFolder, nullptr, nullptr, ""},
        {kSavesPage, "", 2, kChoosePimletFile, "Pimlet files (.vkp)", "vkp", ""},
        {kInstallPage, "", 0, kChooseGameFile, "Vorrin (base game)", "gpa;gpz;crd;crz", ""},
        {kInstallPage, "", 1, kChooseUpdateFile, "The update 1.0.4", "gpa;gpz", ""},
        {kInstallPage, "", 2, kChooseKeysFile, "Your console's keys", "keys", ""},
        {kInstallPage, "", 3, kChooseDumpFolder, nullptr, nullptr, ""},
        {kInstallPage, "/games/dump", 0, kChooseDumpFolder, nullptr, nullptr, "/games/dump"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "page " << row.page << " row " << row.row);
        shown().clear();
        state->folder_dialog_kind = -1;
        state->dump_folder = row.dump_folder;
        activate(row.page, row.row);
        ASSERT_EQ(shown().size(), 1u);
        const ChooserRequest& r = shown()[0];
        EXPECT_EQ(state->folder_dialog_kind, row.kind);
        EXPECT_EQ(r.kind, row.kind);
        EXPECT_EQ(r.folder, row.filter_name == nullptr);
        EXPECT_STREQ(r.filter_name, row.filter_name);
        EXPECT_STREQ(r.filter_pattern, row.pattern);
        EXPECT_EQ(r.default_location, row.default_location);
        EXPECT_EQ(state->page, row.page);
    }
}

TEST_F(RowActions, InstallInputAnswersFillTheirField) {
    struct Row {
        int32_t kind;
        const char* path;
        // game, update, keys, dump afterwards; each starts as "g", "u", "k", "d" (game and dump
        // never both set: the dump folder row starts with the game file empty).
        bool start_with_dump;
        const char* game;
        const char* update;
        const char* keys;
        const char* dump;
    };
    const Row rows[] = {
        // A game file empties the dump folder; a dump folder empties the game file. The update
        // and the keys stay either way.
        {kChooseGameFile, "/in/base.gpa", true, "/in/base.gpa", "u", "k", ""},
        {kChooseDumpFolder, "/in/dump", false, "", "u", "k", "/in/dump"},
        {kChooseUpdateFile, "/in/update.gpz", false, "g", "/in/update.gpz", "k", ""},
        {kChooseKeysFile, "/in/prod.keys", true, "", "u", "/in/prod.keys", "d"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        state->game_file = row.start_with_dump ? "" : "g";
        state->update_file = "u";
        state->keys_file = "k";
        state->dump_folder = row.start_with_dump ? "d" : "";
        state->game_file_found = state->keys_file_found = true;
        show(kInstallPage);
        state->folder_dialog_kind = row.kind;
        answer(row.path);
        EXPECT_EQ(state->game_file, row.game);
        EXPECT_EQ(state->update_file, row.update);
        EXPECT_EQ(state->keys_file, row.keys);
        EXPECT_EQ(state->dump_folder, row.dump);
        EXPECT_TRUE(state->game_file_found);  // only the search sets these
        // The rows are built again: the dump folder decides which input rows there are.
        EXPECT_EQ(labels().front(), std::string(row.dump).empty() ? "GAME" : "GAME FOLDER");
    }
}

TEST_F(RowActions, CancelErrorAndNoAnswerChangeNothing) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        state->game_file = "g";
        state->dump_folder.clear();
        state->launch_after_folder_choice = true;
        state->folder_dialog_kind = kChooseDumpFolder;
        if (how == 0) cancel();
        if (how == 1) fail();
        if (how == 2) take_dialog_answer(*state);  // nothing answered yet
        EXPECT_EQ(state->game_file, "g");
        EXPECT_EQ(state->dump_folder, "");
        // A cancel drops a pending "start afterwards"; a frame without an answer keeps it.
        EXPECT_EQ(state->launch_after_folder_choice, how == 2);
    }
}

// The choosers are modeless: a second one may open before the first answers, and the answer goes
// where the last one opened says.
TEST_F(RowActions, AnAnswerIsRoutedByTheLastChooserOpened) {
    activate(kInstallPage, 0);  // GAME
    activate(kInstallPage, 2);  // PROD.KEYS
    answer("/in/prod.keys");
    EXPECT_EQ(state->keys_file, "/in/prod.keys");
    EXPECT_EQ(state->game_file, "");
}

TEST_F(RowActions, AnAnswerIsTakenOnce) {
    state->folder_dialog_kind = kChooseKeysFile;
    answer("/in/a.keys");
    state->keys_file = "k";
    take_dialog_answer(*state);
    EXPECT_EQ(state->keys_file, "k");
}

TEST_F(RowActions, AnAnswerAfterShutdownBeganIsDropped) {
    state->folder_dialog_kind = kChooseKeysFile;
    retire_dialogs(*state);
    answer("/in/late.keys");
    EXPECT_FALSE(state->dialog_answered);
    EXPECT_EQ(state->keys_file, "");
    // Point the retired mark at an object whose address no later test's state can take.
    static LauncherState never_reused;
    retire_dialogs(never_reused);
    answer("/in/late.keys");
    EXPECT_EQ(state->keys_file, "/in/late.keys");
}

TEST_F(RowActions, GameFolderAnswerIsStoredAndRefreshed) {
    fs::path folder = tree.root / "my game";
    std::string utf8 = platform::path_to_utf8(folder);
    state->folder_dialog_kind = kChooseGameFolder;
    state->launch_after_folder_choice = true;
    show(kHomePage);
    answer(utf8.c_str());
    EXPECT_EQ(state->game_folder, folder);
    EXPECT_EQ(TestTree::read(paths().launcher_ini), "game = " + utf8 + "\r\n");
    EXPECT_FALSE(state->launch_after_folder_choice);
    // refresh_state ran: the game folder read back from launcher.ini is the chosen one.
    state->game_folder.clear();
    refresh_state(*state);
    EXPECT_EQ(state->game_folder, folder);
}

TEST_F(RowActions, GameFolderThatCannotBeSavedIsReportedAndStillUsed) {
    fs::create_directories(paths().launcher_ini);  // a folder where the file should be
    // A built game, so that the home page shows the game folder's state, not the install.
    TestTree::write(paths().native_exe, "exe");
    TestTree::write(join_path(paths().work_dir, "vorrin_game.dll"), "dll");
    const fs::path chosen = tree.root / "elsewhere";
    TestTree::write(chosen / "exefs" / "main.elf", "ELF");
    fs::create_directories(chosen / "romfs");
    state->folder_dialog_kind = kChooseGameFolder;
    show(kHomePage);
    answer(platform::path_to_utf8(chosen).c_str());
    EXPECT_EQ(state->status_text, "Could not write launcher.ini: the game folder is not saved.");
    EXPECT_FALSE(state->status_ok);
    // The choice holds until the launcher closes, through every refresh, and the home page keeps
    // saying that it is not saved.
    refresh_state(*state);
    EXPECT_EQ(state->game_folder, chosen);
    EXPECT_TRUE(game_folder_usable(*state));
    state->focused_row = 0;
    EXPECT_EQ(status_block_content(*state, 0).subline,
              "Could not write launcher.ini: the game folder is not saved.");
}

TEST_F(RowActions, AGameFolderWithALineBreakIsRefused) {
    state->folder_dialog_kind = kChooseGameFolder;
    state->game_folder = tree.root / "before";
    answer("/games/a\ngame = /elsewhere");
    EXPECT_EQ(state->status_text,
              "That folder's name has a line break, which launcher.ini cannot hold.");
    EXPECT_FALSE(state->status_ok);
    EXPECT_EQ(state->game_folder, tree.root / "before");
    EXPECT_FALSE(platform::exists(paths().launcher_ini));
}

TEST_F(RowActions, SaveFolderAnswerRunsTheImport) {
    fs::path empty = tree.root / "no save here";
    fs::create_directories(empty);
    show(kSavesPage);
    state->folder_dialog_kind = kChooseSaveFolder;
    answer(platform::path_to_utf8(empty).c_str());
    // Refused either way (no save files, or a game runs elsewhere on this machine).
    EXPECT_FALSE(state->status_ok);
    EXPECT_FALSE(state->status_text.empty());
    EXPECT_FALSE(platform::exists(paths().userdata_dir / "save"));
}

// [SECTION] Two presses

TEST_F(RowActions, GuardedRowsArmFirstAndAMoveDisarms) {
    struct Row {
        uint32_t page;
        int32_t phase;
        int32_t row;
        const char* armed_value;
    };
    const Row rows[] = {
        {kMorePage, Idle, 2, "Press again"},
        {kSavesPage, Idle, 3, "Press again"},
        {kAvatarTargetPage, Idle, 1, "Press again to replace"},
        {kInstallPage, Installing, 0, "Press again"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "page " << row.page);
        state->install_phase = row.phase;
        state->backups = {tree.build / "saves" / "backup_20260101_100000"};
        state->residents = {{3, "Bixby"}, {7, "Rosa"}};
        activate(row.page, row.row);
        EXPECT_EQ(state->armed_row, row.row);
        EXPECT_EQ(value(row.row), row.armed_value);

        focus_next(*state);
        focus_previous(*state);
        EXPECT_EQ(state->armed_row, -1);
        EXPECT_NE(value(row.row), row.armed_value);
        // After a move the next press arms again instead of acting.
        activate_row(*state);
        EXPECT_EQ(state->armed_row, row.row);
        EXPECT_EQ(state->page, row.page);
        EXPECT_EQ(state->install_phase, row.phase);
    }
}

TEST_F(RowActions, ClearShaderCacheOnTheSecondPress) {
    TestTree::write(paths().shader_cache_dir / "pairs.txt", std::string(3 * 1048576, 'x'));
    show(kMorePage);
    EXPECT_EQ(value(2), "3 MB");
    state->focused_row = 2;
    activate_row(*state);
    EXPECT_TRUE(platform::exists(paths().shader_cache_dir));
    activate_row(*state);
    EXPECT_FALSE(platform::exists(paths().shader_cache_dir));
    EXPECT_EQ(state->status_text, "Shader cache moved to the Recycle Bin.");
    EXPECT_TRUE(state->status_ok);
    EXPECT_EQ(state->armed_row, -1);
    EXPECT_EQ(value(2), "0 MB");

    activate_row(*state);
    activate_row(*state);
    EXPECT_EQ(state->status_text, "Nothing to clear.");
    EXPECT_TRUE(state->status_ok);
}

TEST_F(RowActions, BackupRowRestoresThatBackup) {
    TestTree::write(paths().userdata_dir / "save" / "Map.sav", "now");
    TestTree::write(paths().saves_dir / "backup_20260101_100000" / "save" / "Map.sav", "old");
    TestTree::write(paths().saves_dir / "backup_20260102_100000" / "save" / "Map.sav", "newer");
    refresh_state(*state);
    activate(kSavesPage, 4);  // BACKUP 2: the older one
    activate_row(*state);
    EXPECT_EQ(state->status_text, "Save restored. Your previous save is in the backups.");
    EXPECT_EQ(TestTree::read(paths().userdata_dir / "save" / "Map.sav"), "old");
    EXPECT_EQ(state->armed_row, -1);
}

TEST_F(RowActions, BackUpNow) {
    activate(kSavesPage, 0);
    EXPECT_EQ(state->status_text, "There is no save to back up yet.");
    EXPECT_FALSE(state->status_ok);
    EXPECT_TRUE(state->backups.empty());

    TestTree::write(paths().userdata_dir / "save" / "Map.sav", "map");
    activate(kSavesPage, 0);
    EXPECT_EQ(state->status_text, "Backup made.");
    EXPECT_TRUE(state->status_ok);
    ASSERT_EQ(state->backups.size(), 1u);
    EXPECT_EQ(labels().at(3), "BACKUP 1");  // the refresh rebuilt the page
}

// [SECTION] Opening folders and files

TEST_F(RowActions, RowsOpenTheirFolderOrFile) {
    struct Row {
        uint32_t page;
        int32_t phase;
        int32_t row;
        fs::path opened;
        fs::path edited;
        bool made;  // the folder exists afterwards
    };
    const fs::path logs = tree.build / "logs";
    const Row rows[] = {
        {kSavesPage, Idle, 3, paths().userdata_dir, {}, true},
        {kSavesPage, Idle, 4, paths().saves_dir, {}, true},
        {kMorePage, Idle, 0, logs, {}, true},
        {kMorePage, Idle, 3, paths().port_dir, {}, true},
        {kMorePage, Idle, 1, {}, paths().graphics_ini, false},
        {kControlsPage, Idle, 1, {}, paths().controllers_ini, true},
        {kInstallPage, Failed, 1, logs / "launcher_install.log", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "page " << row.page << " row " << row.row);
        opened().clear();
        edited().clear();
        state->install_phase = row.phase;
        activate(row.page, row.row);
        fs::path target = row.opened.empty() ? row.edited : row.opened;
        EXPECT_EQ(opened(), row.opened.empty() ? std::vector<fs::path>{} : std::vector{row.opened});
        EXPECT_EQ(edited(), row.edited.empty() ? std::vector<fs::path>{} : std::vector{row.edited});
        EXPECT_EQ(platform::exists(target), row.made);
        EXPECT_EQ(state->page, row.page);
    }
    // EDIT GRAPHICS.INI does not make the file; EDIT CONTROLLERS.INI writes the template.
    EXPECT_FALSE(platform::exists(paths().graphics_ini));
    EXPECT_EQ(TestTree::read(paths().controllers_ini), controllers_template());
}

TEST_F(RowActions, AFolderThatCannotBeMadeIsReportedAndNotOpened) {
    struct Row {
        int32_t row;
        fs::path blocked;
        const char* message;
    };
    const Row rows[] = {
        {3, paths().userdata_dir, "The save folder could not be created, so it cannot be opened."},
        {4, paths().saves_dir, "The backups folder could not be created, so it cannot be opened."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        TestTree::write(row.blocked, "a file in the way");
        opened().clear();
        activate(kSavesPage, row.row);
        EXPECT_EQ(state->status_text, row.message);
        EXPECT_FALSE(state->status_ok);
        EXPECT_TRUE(opened().empty());
        EXPECT_EQ(TestTree::read(row.blocked), "a file in the way");
    }
}

// [SECTION] The install page

TEST_F(RowActions, InstallNeedsAGameFileAndKeys) {
    state->game_file = "/in/base.gpa";
    activate(kInstallPage, 4);
    EXPECT_EQ(state->install_phase, Idle);
    EXPECT_EQ(state->page, kInstallPage);
    EXPECT_EQ(labels().at(4), "INSTALL");
    EXPECT_TRUE(shown().empty());
}

TEST_F(RowActions, UseGameFilesInsteadEmptiesTheDumpFolder) {
    state->dump_folder = "/in/dump";
    state->keys_file = "k";
    activate(kInstallPage, 1);
    EXPECT_EQ(state->dump_folder, "");
    EXPECT_EQ(state->keys_file, "k");
    EXPECT_EQ(labels().front(), "GAME");
}

TEST_F(RowActions, StopTheInstallShowsItsMessageOnTheHomePage) {
    state->install_phase = Installing;
    state->status_ok = false;
    activate(kInstallPage, 0);
    EXPECT_EQ(state->page, kInstallPage);
    activate_row(*state);
    EXPECT_EQ(state->page, kHomePage);
    EXPECT_EQ(state->install_phase, Idle);
    EXPECT_EQ(state->status_text, "The install stopped. Press PLAY to go on where it was.");
    EXPECT_FALSE(state->status_ok);  // left as it was
    EXPECT_EQ(labels().front(), "PLAY");
}

// Back while the runtime is being prepared ends that child, by the BACK row and by the back key.
TEST_F(RowActions, BackWhileGettingReadyStopsTheChild) {
    fs::path python = tree.root / "python.exe";
    fs::copy_file(platform::utf8_to_path(FAKE_PYTHON_EXE), python);
    TestTree::write(tree.root / "wait.py", "# stand-in\n");
    TestTree::write(tree.root / "wait.scenario", "out started\nsleep 60000\n");
    for (bool by_row : {true, false}) {
        SCOPED_TRACE(by_row ? "BACK row" : "back key");
        ASSERT_TRUE(state->installer_child.start(
            quote_argument(python) + L" -u " + quote_argument(tree.root / "wait.py"),
            tree.build / "logs" / "launcher_install.log"));
        state->install_phase = PreparingRuntime;
        show(kInstallPage);
        state->focused_row = 1;
        if (by_row) {
            activate_row(*state);
        } else {
            go_back(*state);
        }
        EXPECT_FALSE(state->installer_child.running());
        EXPECT_EQ(state->install_phase, Idle);
        EXPECT_EQ(state->page, kHomePage);
    }
}

TEST_F(RowActions, BackOnTheAvatarListGoesToTheSavesPage) {
    state->residents = {{3, "Bixby"}};
    activate(kAvatarTargetPage, 1);
    EXPECT_EQ(state->page, kSavesPage);
    show(kAvatarTargetPage);
    go_back(*state);
    EXPECT_EQ(state->page, kSavesPage);
}

}  // namespace
