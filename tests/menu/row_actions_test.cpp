#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <SDL3/SDL.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/child_process.h"
#include "chooser_recorder.h"
#include "install/install_state.h"
#include "menu/chooser_answers.h"
#include "menu/controllers.h"
#include "menu/refresh.h"
#include "menu/status_block.h"
#include "platform/fs.h"
#include "saves/backups.h"
#include "shell/input.h"
#include "support/failing_write.h"

namespace {

namespace fs = std::filesystem;

class RowActions : public RecordedMenuTest {};

// [SECTION] Choosers: which rows open which, and where the answers go.

TEST_F(RowActions, EachChooserRowOpensItsKind) {
    struct Row {
        MenuPage page;
        std::string dump_folder;
        RowAction action;
        ChooserKind kind;
        const char* filter_name;  // null: a folder chooser
        const char* pattern;
        std::string default_location;
    };
    const Row rows[] = {
        {MenuPage::Saves, "", RowAction::ImportSave, ChooserKind::SaveFolder, nullptr, nullptr, ""},
        {MenuPage::Saves, "", RowAction::ImportPimlet, ChooserKind::PimletFile,
         "Pimlet files (.vkp)", "vkp", ""},
        {MenuPage::Install, "", RowAction::ChooseGameFile, ChooserKind::GameFile,
         "Vorrin (base game)", "gpa;gpz;crd;crz", ""},
        {MenuPage::Install, "", RowAction::ChooseUpdateFile, ChooserKind::UpdateFile,
         "The update 1.0.4", "gpa;gpz", ""},
        {MenuPage::Install, "", RowAction::ChooseKeysFile, ChooserKind::KeysFile,
         "Your console's keys", "keys", ""},
        {MenuPage::Install, "", RowAction::ChooseDumpFolder, ChooserKind::DumpFolder, nullptr,
         nullptr, ""},
        {MenuPage::Install, "/games/dump", RowAction::ChooseDumpFolder, ChooserKind::DumpFolder,
         nullptr, nullptr, "/games/dump"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "page " << row.page << " action " << row.action);
        shown().clear();
        state->folder_dialog_kind = static_cast<ChooserKind>(-1);
        state->dump_folder = row.dump_folder;
        activate(row.page, row.action);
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
        ChooserKind kind;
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
        {ChooserKind::GameFile, "/in/base.gpa", true, "/in/base.gpa", "u", "k", ""},
        {ChooserKind::DumpFolder, "/in/dump", false, "", "u", "k", "/in/dump"},
        {ChooserKind::UpdateFile, "/in/update.gpz", false, "g", "/in/update.gpz", "k", ""},
        {ChooserKind::KeysFile, "/in/prod.keys", true, "", "u", "/in/prod.keys", "d"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        state->game_file = row.start_with_dump ? "" : "g";
        state->update_file = "u";
        state->keys_file = "k";
        state->dump_folder = row.start_with_dump ? "d" : "";
        state->game_file_found = state->keys_file_found = true;
        show(MenuPage::Install);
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

// GCC 12 at -O3 (the MinGW build) sees a false overlap in the string assignments below once
// everything is inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST_F(RowActions, CancelErrorAndNoAnswerChangeNothing) {
    for (int how = 0; how < 4; ++how) {
        SCOPED_TRACE(how);
        state->game_file = "g";
        state->dump_folder.clear();
        state->launch_after_folder_choice = true;
        state->folder_dialog_kind = ChooserKind::DumpFolder;
        state->status_text.clear();
        if (how == 0) cancel();
        if (how == 1) fail();
        if (how == 2) take_dialog_answer(*state);  // nothing answered yet
        if (how == 3) {
            // SDL's reason, set on the chooser's own thread as SDL does.
            std::thread([&] {
                SDL_SetError("portal broke");
                dialog_callback(state.get(), nullptr, -1);
                SDL_CleanupTLS();
            }).join();
            take_dialog_answer(*state);
        }
        EXPECT_EQ(state->game_file, "g");
        EXPECT_EQ(state->dump_folder, "");
        // A cancel drops a pending "start afterwards"; a frame without an answer keeps it.
        EXPECT_EQ(state->launch_after_folder_choice, how == 2);
        // An error is said, a cancel is not.
        const char* said[] = {
            "", "The file chooser failed (SDL: no reason given): nothing was chosen.", "",
            "The file chooser failed (SDL: portal broke): nothing was chosen."};
        EXPECT_EQ(state->status_text, said[how]);
    }
}
#pragma GCC diagnostic pop

// Without any chooser on the desktop (Linux with neither a portal nor zenity) SDL answers at
// once with an error: every row that opens one says so, on its own page.
TEST_F(RowActions, NoChooserAtAllIsSaid) {
#ifdef _WIN32
    // Windows always has its chooser: SDL's failure is made here as SDL makes it.
    set_chooser_shower([](LauncherState& s, const ChooserRequest&) {
        SDL_SetError("File dialog driver unsupported");
        dialog_callback(&s, nullptr, -1);
    });
#else
    set_chooser_shower(nullptr);
    SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "none");
#endif
    struct Row {
        MenuPage page;
        RowAction action;
    };
    const Row rows[] = {
        {MenuPage::Home, RowAction::ChooseGameFolder},
        {MenuPage::Saves, RowAction::ImportSave},
        {MenuPage::Saves, RowAction::ImportPimlet},
        {MenuPage::Install, RowAction::ChooseGameFile},
        {MenuPage::Install, RowAction::ChooseDumpFolder},
        {MenuPage::Install, RowAction::ChooseKeysFile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "page " << row.page << " action " << row.action);
        activate(row.page, row.action);
        EXPECT_EQ(state->status_text.rfind("No file chooser can be opened here (SDL: ", 0), 0u)
            << state->status_text;
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(status_block_content(*state, 0).headline, state->status_text);
        // Nothing is left to be taken as an answer later.
        const std::string said = state->status_text;
        take_dialog_answer(*state);
        EXPECT_EQ(state->status_text, said);
    }
}

// The choosers are modeless: a second one may open before the first answers, and the answer goes
// where the last one opened says.
TEST_F(RowActions, AnAnswerIsRoutedByTheLastChooserOpened) {
    activate(MenuPage::Install, RowAction::ChooseGameFile);
    activate(MenuPage::Install, RowAction::ChooseKeysFile);
    answer("/in/prod.keys");
    EXPECT_EQ(state->keys_file, "/in/prod.keys");
    EXPECT_EQ(state->game_file, "");
}

TEST_F(RowActions, AnAnswerIsTakenOnce) {
    state->folder_dialog_kind = ChooserKind::KeysFile;
    answer("/in/a.keys");
    state->keys_file = "k";
    take_dialog_answer(*state);
    EXPECT_EQ(state->keys_file, "k");
}

TEST_F(RowActions, AnAnswerAfterShutdownBeganIsDropped) {
    state->folder_dialog_kind = ChooserKind::KeysFile;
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
    state->folder_dialog_kind = ChooserKind::GameFolder;
    state->launch_after_folder_choice = true;
    show(MenuPage::Home);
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
    state->folder_dialog_kind = ChooserKind::GameFolder;
    show(MenuPage::Home);
    answer(platform::path_to_utf8(chosen).c_str());
    EXPECT_EQ(state->status_text,
              "launcher.ini is not a plain file: the game folder is not saved.");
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

// A launcher.ini that cannot be replaced (a full disk; held by another program) keeps its old
// bytes, and the page says the choice is not saved.
TEST_F(RowActions, AGameFolderThatCannotBeWrittenLeavesLauncherIniWhole) {
    const std::string old_bytes = "; mine\r\ngame = D:\\Old dump\r\n";
    TestTree::write(paths().launcher_ini, old_bytes);
    state->launcher_ini.load(paths().launcher_ini);
    const fs::path chosen = tree.root / "elsewhere";
    fs::create_directories(chosen);
    state->folder_dialog_kind = ChooserKind::GameFolder;
    show(MenuPage::Home);
    {
        test_support::FailingWrite failing(paths().launcher_ini);
        ASSERT_TRUE(failing.active());
        answer(platform::path_to_utf8(chosen).c_str());
    }
    EXPECT_EQ(state->status_text,
              test_support::FailingWrite::blocks_reading()
                  ? "launcher.ini cannot be read: the game folder is not saved."
                  : "Could not write launcher.ini: the game folder is not saved.");
    EXPECT_EQ(TestTree::read(paths().launcher_ini), old_bytes);
    EXPECT_FALSE(state->status_ok);
    EXPECT_EQ(TestTree::read(paths().launcher_ini), old_bytes);
}

TEST_F(RowActions, AGameFolderWithALineBreakIsRefused) {
    state->folder_dialog_kind = ChooserKind::GameFolder;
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
    show(MenuPage::Saves);
    state->folder_dialog_kind = ChooserKind::SaveFolder;
    answer(platform::path_to_utf8(empty).c_str());
    // Refused either way (no save files, or a game runs elsewhere on this machine).
    EXPECT_FALSE(state->status_ok);
    EXPECT_FALSE(state->status_text.empty());
    EXPECT_FALSE(platform::exists(paths().userdata_dir / "save"));
}

// [SECTION] Two presses

TEST_F(RowActions, GuardedRowsArmFirstAndAMoveDisarms) {
    struct Row {
        MenuPage page;
        InstallPhase phase;
        RowAction action;
        int32_t item;
        const char* armed_value;
    };
    const Row rows[] = {
        {MenuPage::More, InstallPhase::Idle, RowAction::ClearShaderCache, -1, "Press again"},
        {MenuPage::Saves, InstallPhase::Idle, RowAction::RestoreBackup, 0, "Press again"},
        {MenuPage::AvatarTarget, InstallPhase::Idle, RowAction::ReplaceResident, 1,
         "Press again to replace"},
        {MenuPage::Install, InstallPhase::Installing, RowAction::StopInstall, -1, "Press again"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "page " << row.page);
        state->install_phase = row.phase;
        state->backups = {tree.build / "saves" / "backup_20260101_100000"};
        state->residents = {{3, "Bixby"}, {7, "Rosa"}};
        activate(row.page, row.action, row.item);
        const int32_t armed = state->focused_row;
        EXPECT_EQ(state->armed_row, armed);
        EXPECT_EQ(value(armed), row.armed_value);

        focus_next(*state);
        focus_previous(*state);
        EXPECT_EQ(state->armed_row, -1);
        EXPECT_NE(value(armed), row.armed_value);
        // After a move the next press arms again instead of acting.
        activate_row(*state);
        EXPECT_EQ(state->armed_row, armed);
        EXPECT_EQ(state->page, row.page);
        EXPECT_EQ(state->install_phase, row.phase);
    }
}

TEST_F(RowActions, ClearShaderCacheOnTheSecondPress) {
    TestTree::write(paths().shader_cache_dir / "pairs.txt", std::string(3 * 1048576, 'x'));
    show(MenuPage::More);
    const int32_t clear = row_of(RowAction::ClearShaderCache);
    EXPECT_EQ(value(clear), "3 MB");
    state->focused_row = clear;
    activate_row(*state);
    EXPECT_TRUE(platform::exists(paths().shader_cache_dir));
    activate_row(*state);
    EXPECT_FALSE(platform::exists(paths().shader_cache_dir));
    EXPECT_EQ(state->status_text, "Shader cache moved to the Recycle Bin.");
    EXPECT_TRUE(state->status_ok);
    EXPECT_EQ(state->armed_row, -1);
    EXPECT_EQ(value(clear), "0 MB");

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
    activate(MenuPage::Saves, RowAction::RestoreBackup, 1);  // BACKUP 2: the older one
    activate_row(*state);
    EXPECT_EQ(state->status_text, "Save restored. Your previous save is in the backups.");
    EXPECT_EQ(TestTree::read(paths().userdata_dir / "save" / "Map.sav"), "old");
    EXPECT_EQ(state->armed_row, -1);
}

// A second press on a backup row restores the backup the first press armed, or nothing: the
// list can be read again in between (a refresh after a refusal, a game that ended, a gamepad),
// and another backup then stands in the armed row's place.
TEST_F(RowActions, ASecondPressRestoresTheArmedBackupOrNothing) {
    const fs::path saves = paths().saves_dir;
    const fs::path map = paths().userdata_dir / "save" / "Map.sav";
    struct Row {
        const char* name;
        std::function<void()> between;  // after the first press; then the list is read again
        const char* after_second;       // Map.sav after the second press
        const char* after_third;        // and after a third
    };
    const Row rows[] = {
        {"nothing changes", [] {}, "older", "older"},
        {"a newer backup takes the row",
         [&] { TestTree::write(saves / "backup_20260103_100000" / "save" / "Map.sav", "newest"); },
         "now", "newest"},
        {"the armed backup is gone", [&] { fs::remove_all(saves / "backup_20260102_100000"); },
         "now", "oldest"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(paths().userdata_dir);
        fs::remove_all(saves);
        state->status_text.clear();
        TestTree::write(map, "now");
        TestTree::write(saves / "backup_20260101_100000" / "save" / "Map.sav", "oldest");
        TestTree::write(saves / "backup_20260102_100000" / "save" / "Map.sav", "older");
        refresh_state(*state);
        activate(MenuPage::Saves, RowAction::RestoreBackup, 0);  // BACKUP 1
        const int32_t armed = state->focused_row;
        ASSERT_EQ(value(armed), "Press again");
        row.between();
        refresh_state(*state);
        ASSERT_EQ(state->focused_row, armed);

        activate_row(*state);
        EXPECT_EQ(TestTree::read(map), row.after_second);
        if (std::string(row.after_second) == "now") {
            // Nothing was restored: the press armed the backup the row now stands for.
            EXPECT_EQ(state->armed_row, armed);
            EXPECT_EQ(value(armed), "Press again");
            EXPECT_EQ(state->status_text, "");
            activate_row(*state);
        }
        EXPECT_EQ(TestTree::read(map), row.after_third);
        EXPECT_EQ(state->status_text, "Save restored. Your previous save is in the backups.");
    }
}

TEST_F(RowActions, BackUpNow) {
    activate(MenuPage::Saves, RowAction::BackUpNow);
    EXPECT_EQ(state->status_text, "There is no save to back up yet.");
    EXPECT_FALSE(state->status_ok);
    EXPECT_TRUE(state->backups.empty());

    TestTree::write(paths().userdata_dir / "save" / "Map.sav", "map");
    activate(MenuPage::Saves, RowAction::BackUpNow);
    EXPECT_EQ(state->status_text, "Backup made.");
    EXPECT_TRUE(state->status_ok);
    ASSERT_EQ(state->backups.size(), 1u);
    EXPECT_EQ(labels().at(3), "BACKUP 1");  // the refresh rebuilt the page
}

// [SECTION] Opening folders and files

TEST_F(RowActions, RowsOpenTheirFolderOrFile) {
    struct Row {
        MenuPage page;
        InstallPhase phase;
        RowAction action;
        fs::path opened;
        fs::path edited;
        bool made;  // the folder exists afterwards
    };
    const fs::path logs = tree.build / "logs";
    const Row rows[] = {
        {MenuPage::Saves,
         InstallPhase::Idle,
         RowAction::OpenSaveFolder,
         paths().userdata_dir,
         {},
         true},
        {MenuPage::Saves,
         InstallPhase::Idle,
         RowAction::OpenBackupsFolder,
         paths().saves_dir,
         {},
         true},
        {MenuPage::More, InstallPhase::Idle, RowAction::OpenLogsFolder, logs, {}, true},
        {MenuPage::More, InstallPhase::Idle, RowAction::OpenPortFolder, paths().port_dir, {}, true},
        {MenuPage::More,
         InstallPhase::Idle,
         RowAction::EditGraphicsIni,
         {},
         paths().graphics_ini,
         false},
        {MenuPage::Controls,
         InstallPhase::Idle,
         RowAction::EditControllersIni,
         {},
         paths().controllers_ini,
         true},
        {MenuPage::Install,
         InstallPhase::Failed,
         RowAction::OpenInstallLog,
         logs / "launcher_install.log",
         {},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "page " << row.page << " action " << row.action);
        opened().clear();
        edited().clear();
        state->install_phase = row.phase;
        activate(row.page, row.action);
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

// A file to edit that is not a regular file is never handed to the editor: a folder would be
// nonsense to it, /dev/zero would fill the memory and a FIFO would hang it.
TEST_F(RowActions, OnlyARegularFileIsEdited) {
    struct Row {
        const char* what;
        MenuPage page;
        RowAction action;
        fs::path file;
        std::string name;
        int kind;  // 0 a folder, 1 a FIFO, 2 a link to /dev/zero
    };
    const Row rows[] = {
        {"controllers.ini a folder", MenuPage::Controls, RowAction::EditControllersIni,
         paths().controllers_ini, "controllers.ini", 0},
        {"graphics.ini a folder", MenuPage::More, RowAction::EditGraphicsIni, paths().graphics_ini,
         "graphics.ini", 0},
#ifndef _WIN32
        {"controllers.ini a FIFO", MenuPage::Controls, RowAction::EditControllersIni,
         paths().controllers_ini, "controllers.ini", 1},
        {"graphics.ini /dev/zero", MenuPage::More, RowAction::EditGraphicsIni, paths().graphics_ini,
         "graphics.ini", 2},
        {"controllers.ini /dev/zero", MenuPage::Controls, RowAction::EditControllersIni,
         paths().controllers_ini, "controllers.ini", 2},
#endif
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(row.file);
        fs::create_directories(row.file.parent_path());
        if (row.kind == 0) fs::create_directories(row.file / "inside");
#ifndef _WIN32
        if (row.kind == 1) {
            ASSERT_EQ(::mkfifo(row.file.c_str(), 0644), 0);
        }
        if (row.kind == 2) fs::create_symlink("/dev/zero", row.file);
#endif
        edited().clear();
        activate(row.page, row.action);
        EXPECT_TRUE(edited().empty());
        EXPECT_EQ(state->status_text,
                  row.name +
                      " is not a regular file (a folder or a device is in its place): nothing "
                      "was opened.");
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(status_block_content(*state, 0).headline, state->status_text);
        EXPECT_EQ(platform::is_file(row.file), false);  // nothing written in its place
        fs::remove_all(row.file);
    }
}

TEST_F(RowActions, AFolderThatCannotBeMadeIsReportedAndNotOpened) {
    struct Row {
        RowAction action;
        fs::path blocked;
        const char* message;
    };
    const Row rows[] = {
        {RowAction::OpenSaveFolder, paths().userdata_dir,
         "The save folder could not be created, so it cannot be opened."},
        {RowAction::OpenBackupsFolder, paths().saves_dir,
         "The backups folder could not be created, so it cannot be opened."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        TestTree::write(row.blocked, "a file in the way");
        opened().clear();
        activate(MenuPage::Saves, row.action);
        EXPECT_EQ(state->status_text, row.message);
        EXPECT_FALSE(state->status_ok);
        EXPECT_TRUE(opened().empty());
        EXPECT_EQ(TestTree::read(row.blocked), "a file in the way");
    }
}

// [SECTION] The install page

TEST_F(RowActions, InstallNeedsAGameFileAndKeys) {
    state->game_file = "/in/base.gpa";
    activate(MenuPage::Install, RowAction::Install);
    EXPECT_EQ(state->install_phase, InstallPhase::Idle);
    EXPECT_EQ(state->page, MenuPage::Install);
    EXPECT_EQ(labels().at(4), "INSTALL");
    EXPECT_TRUE(shown().empty());
}

TEST_F(RowActions, UseGameFilesInsteadEmptiesTheDumpFolder) {
    state->dump_folder = "/in/dump";
    state->keys_file = "k";
    activate(MenuPage::Install, RowAction::UseGameFiles);
    EXPECT_EQ(state->dump_folder, "");
    EXPECT_EQ(state->keys_file, "k");
    EXPECT_EQ(labels().front(), "GAME");
}

TEST_F(RowActions, StopTheInstallShowsItsMessageOnTheHomePage) {
    state->install_phase = InstallPhase::Installing;
    state->status_ok = false;
    activate(MenuPage::Install, RowAction::StopInstall);
    EXPECT_EQ(state->page, MenuPage::Install);
    activate_row(*state);
    EXPECT_EQ(state->page, MenuPage::Home);
    EXPECT_EQ(state->install_phase, InstallPhase::Idle);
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
        state->install_phase = InstallPhase::PreparingRuntime;
        show(MenuPage::Install);
        ASSERT_TRUE(focus(RowAction::Back));
        if (by_row) {
            activate_row(*state);
        } else {
            go_back(*state);
        }
        EXPECT_FALSE(state->installer_child.running());
        EXPECT_EQ(state->install_phase, InstallPhase::Idle);
        EXPECT_EQ(state->page, MenuPage::Home);
    }
}

TEST_F(RowActions, BackOnTheAvatarListGoesToTheSavesPage) {
    state->residents = {{3, "Bixby"}};
    activate(MenuPage::AvatarTarget, RowAction::Back);
    EXPECT_EQ(state->page, MenuPage::Saves);
    show(MenuPage::AvatarTarget);
    go_back(*state);
    EXPECT_EQ(state->page, MenuPage::Saves);
}

}  // namespace
