/*
 * Checks the rows that the launcher's pages show: their labels, their values, whether they can be
 * stepped, and the action behind them. Most tests put files in a temporary tree or set state
 * fields and then call show(), which reads the disk into row_facts and builds the rows from the
 * state. After a change to the state alone, rebuild_rows or sync_rows is enough; sync_rows builds
 * again when rows_key tells that the rows are out of date, so one test runs the input fields
 * against that key. The version and colour tests call their functions directly, without a page.
 */
#include "menu/pages.h"
#include "menu/row_facts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "menu/settings.h"
#include "menu_fixture.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/elf_image.h"

namespace {

namespace fs = std::filesystem;

using test_support::elf_image;
// Memory sizes of the first loadable segment that game_version_text reports as 1.0.4 and 1.0.0. A
// size that matches neither gives "Unknown version".
constexpr uint64_t k104 = test_support::kVersion104Size;
constexpr uint64_t k100 = test_support::kVersion100Size;

// The version comes from the size of one ELF segment, so the table feeds in small made-up images:
// good ones, ones with other segments in front, and damaged ones. A damaged file has to end in
// "Unknown version" without a read outside its bytes.
TEST(GameVersion, FromTheFirstLoadableSegment) {
    TestTree tree;
    struct Row {
        const char* name;
        std::string bytes;
        const char* want;
    };
    std::string full = elf_image({{1, k104}});
    // Pairs are segment type and size; in ELF, type 1 is loadable, 4 a note and 6 the program
    // header table. A loadable segment of size 0 is passed over, but one of 4096 bytes settles the
    // answer even with a matching one behind it. The optional arguments set the table's offset and
    // entry count. An offset of ~0 - 10 makes offset plus table size wrap around 64 bits, so a
    // plain sum compared with the file size would let it through. The last row ends 40 bytes into
    // the first 56-byte entry.
    const Row rows[] = {
        {"1.0.4", full, "1.0.4"},
        {"1.0.0", elf_image({{1, k100}}), "1.0.0"},
        {"other size", elf_image({{1, 4096}}), "Unknown version"},
        {"after a note segment", elf_image({{4, k100}, {1, k104}}), "1.0.4"},
        {"first load segment empty", elf_image({{1, 0}, {1, k100}}), "1.0.0"},
        {"only the first load segment counts", elf_image({{1, 4096}, {1, k104}}),
         "Unknown version"},
        {"no loadable segment", elf_image({{6, k104}, {4, k104}}), "Unknown version"},
        {"cut to 40 bytes", full.substr(0, 40), "Unknown version"},
        {"empty", "", "Unknown version"},
        {"no program headers", elf_image({}), "Unknown version"},
        {"table past the end", elf_image({}, 1 << 20, 3), "Unknown version"},
        {"table at the top of the range", elf_image({}, ~0ull - 10, 65535), "Unknown version"},
        {"count past the end", elf_image({{4, k104}}, 64, 65535), "Unknown version"},
        {"header cut short", full.substr(0, 64 + 40), "Unknown version"},
    };
    fs::path file = tree.root / "main.elf";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestTree::write(file, row.bytes);
        EXPECT_EQ(game_version_text(file), row.want);
    }
    // A path that cannot be read as a file gives an empty text, unlike the empty file above, which
    // could be read and is "Unknown version". The folder case matters because the path exists
    // there.
    EXPECT_EQ(game_version_text(tree.root / "missing.elf"), "");
    fs::create_directories(tree.root / "folder.elf");
    EXPECT_EQ(game_version_text(tree.root / "folder.elf"), "");
}

// Adds a game folder to the menu fixture. The version shown is a fact read from the disk, so
// make_game has to run before show().
class HomePage : public MenuTest {
  protected:
    // A usable game folder whose main program holds `elf`.
    void make_game(const std::string& elf) {
        // Sets the folder in the state directly; launcher.ini is left alone, so a test can vary
        // its "game" key separately.
        state->game_folder = tree.root / "dump";
        TestTree::write(state->game_folder / "exefs" / "main.elf", elf);
        fs::create_directories(state->game_folder / "romfs");
    }
};

// First the values of a state with no save and no controller, then the same rows once both are
// there. The GAME value has a test of its own below and is not checked here.
TEST_F(HomePage, RowsAndValues) {
    show(MenuPage::Home);
    EXPECT_EQ(labels(), (std::vector<std::string>{"PLAY", "GAME", "SETTINGS", "SAVE DATA",
                                                  "CONTROLS", "MORE", "QUIT"}));
    EXPECT_EQ(value(0), "");
    EXPECT_EQ(value(3), "New island");
    EXPECT_EQ(value(4), "Keyboard");
    for (size_t i : {2, 5, 6})
        EXPECT_EQ(value(i), "");
    for (const MenuRow& r : state->rows)
        EXPECT_FALSE(r.adjustable());

    // A save size other than 0 is what turns "New island" into a date. These three are plain state
    // fields, not facts of the disk, so rebuild_rows shows them without another show().
    state->save_bytes = 1;
    state->save_date_text = "Jan 05, 21:30";
    state->controller_name = "Virtual Pad";
    rebuild_rows(*state);
    EXPECT_EQ(value(3), "Saved Jan 05, 21:30");
    EXPECT_EQ(value(4), "Virtual Pad");
}

// The PLAY value in order of precedence: a started game, then an install older than the port's
// version, then nothing.
TEST_F(HomePage, PlayValue) {
    TestTree::write(tree.port / "scripts" / "install.py", "");
    TestTree::write(tree.port / "version.txt", "1.2\n");
    TestTree::write(tree.build / "install_state.json", R"({"version": "1.1"})");
    show(MenuPage::Home);
    EXPECT_EQ(value(0), "Updates first");
    // The update is still due at this point, so "Running" proves which of the two comes first.
    state->game_process = platform::ProcessRecord::not_owning(1);  // a started game wins
    rebuild_rows(*state);
    EXPECT_EQ(value(0), "Running");
    state->game_process = platform::ProcessRecord{};
    // The versions now agree. The line break at the end of version.txt must not count as a
    // difference, or the update would stay due for good. The file was changed on the disk, so the
    // page has to be shown again to read it.
    TestTree::write(tree.build / "install_state.json", R"({"version": "1.2"})");
    show(MenuPage::Home);
    EXPECT_EQ(value(0), "");
}

// The GAME value in order of precedence: no build, then a usable folder's version, then whether
// launcher.ini names a folder. The first row has a good game folder and still says "Not
// installed". A folder named in the ini but not usable is "Wrong folder"; no key and an empty key
// both mean that nothing was chosen.
TEST_F(HomePage, GameValue) {
    struct Row {
        const char* name;
        bool build;
        const char* game_key;            // launcher.ini "game"; nullptr: none
        std::optional<std::string> elf;  // none: no usable game folder
        const char* want;
    };
    const std::string e104 = elf_image({{1, k104}});
    const Row rows[] = {
        {"no build", false, nullptr, e104, "Not installed"},
        {"folder chosen but not the game", true, "D:\\Nothing", std::nullopt, "Wrong folder"},
        {"nothing chosen", true, nullptr, std::nullopt, "Choose..."},
        {"empty game key", true, "", std::nullopt, "Choose..."},
        {"1.0.4", true, nullptr, e104, "1.0.4"},
        {"1.0.0", true, "D:\\Dump", elf_image({{1, k100}}), "1.0.0"},
        {"40-byte file", true, nullptr, e104.substr(0, 40), "Unknown version"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one tree and one state, so files left by the row before are removed
        // first. The row without a build has to stay first in the table: make_build also sets
        // row_facts.build_present, and the loop itself does not set it back.
        fs::remove_all(tree.build);
        fs::create_directories(tree.work);
        fs::remove_all(tree.root / "dump");
        state->game_folder = tree.root / "dump";
        if (row.build) make_build();
        // The key is edited in memory and not in the file. Without the clearing, the key of an
        // earlier row would stay and could turn "Choose..." into "Wrong folder".
        state->launcher_ini.lines.clear();
        if (row.game_key)
            state->launcher_ini.lines.push_back(std::string("game = ") + row.game_key);
        if (row.elf) make_game(*row.elf);
        show(MenuPage::Home);
        EXPECT_EQ(value(1), row.want);
    }
}

// A program that exists but cannot be opened gives the same empty value as a missing one, not
// "Unknown version", which is kept for a file that was read and not recognised.
TEST_F(HomePage, UnreadableGameProgramGivesAnEmptyValue) {
    make_build();
    make_game(elf_image({{1, k104}}));
    fs::path main = state->game_folder / "exefs" / "main.elf";
    fs::permissions(main, fs::perms::none);
    // Root, for one, reads a file whatever its permission bits say. The open is tried first so
    // that the test is skipped there instead of failing.
    if (std::ifstream(main, std::ios::binary).good()) {
        GTEST_SKIP() << "file permissions do not keep this user from reading";
    }
    show(MenuPage::Home);
    EXPECT_EQ(value(1), "");
}

// Helpers that make backup folders and date the files in them. The page takes a backup's date from
// its newest file and, where it needs more, the time and kind from the folder's name, so tests can
// set the two independently.
class SavesPage : public MenuTest {
  protected:
    // Makes an empty folder and appends it to state->backups. The rows follow the order of that
    // list, so the order of calls decides which folder is BACKUP 1.
    fs::path add_backup(const std::string& name) {
        fs::path dir = tree.build / "saves" / name;
        fs::create_directories(dir);
        state->backups.push_back(dir);
        return dir;
    }
    // Despite its name the number counts from noon UTC on 5 January 2026: 0 is that day, and -60
    // is 6 November 2025. Call it after the file is written, since writing sets the time anew.
    static void set_time(const fs::path& file, int days_after_2026) {
        using namespace std::chrono;
        auto sys = sys_days{year{2026} / January / 5} + days{days_after_2026} + hours{12};
        fs::last_write_time(file,
                            file_clock::from_sys(time_point_cast<system_clock::duration>(sys)));
    }
};

TEST_F(SavesPage, WithoutBackupsSixRows) {
    // With no backups the page has no restore rows at all, so OPEN SAVE FOLDER moves up to row 3,
    // where BACKUP 1 stands otherwise.
    show(MenuPage::Saves);
    EXPECT_EQ(labels(),
              (std::vector<std::string>{"BACK UP NOW", "IMPORT A SAVE", "IMPORT A PIMLET",
                                        "OPEN SAVE FOLDER", "OPEN BACKUPS FOLDER", "BACK"}));
    EXPECT_EQ(value(1), "Choose a folder");
    EXPECT_EQ(value(2), "Choose a .vkp file");
}

TEST_F(SavesPage, FirstFourBackupsWithTheirNewestFileTime) {
    // The names run from backup_20260106_100000 down to backup_20260101_100000. Six are made and
    // four shown, so the page has to cut the list.
    for (int i = 0; i < 6; ++i)
        add_backup("backup_2026010" + std::to_string(6 - i) + "_100000");
    fs::path first = state->backups[0];
    // The newer file lies two folders down and the older one at the top, so a search that did not
    // go into subfolders would find the November date.
    TestTree::write(first / "save" / "deep" / "Map.sav", "m");
    TestTree::write(first / "Player.sav", "p");
    set_time(first / "save" / "deep" / "Map.sav", 0);  // Jan 05, the newest
    set_time(first / "Player.sav", -60);
    show(MenuPage::Saves);
    EXPECT_EQ(labels(),
              (std::vector<std::string>{"BACK UP NOW", "IMPORT A SAVE", "IMPORT A PIMLET",
                                        "BACKUP 1", "BACKUP 2", "BACKUP 3", "BACKUP 4",
                                        "OPEN SAVE FOLDER", "OPEN BACKUPS FOLDER", "BACK"}));
    // Local time: noon UTC stays on Jan 04, 05 or 06 in every time zone.
    EXPECT_TRUE(std::regex_match(value(3), std::regex("Jan 0[456], \\d\\d:\\d\\d  -  Restore")))
        << value(3);
    // Empty backups have no date: when each was made tells them apart.
    EXPECT_EQ(value(4), "Made Jan 05, 10:00:00  -  Restore");

    // Three rows stand above the backups, so row 4 is backups[1]. Arming takes both the row and
    // the backup's path: if the list changes under an armed row, a second press must not restore a
    // different backup.
    state->armed_row = 4;
    state->armed_backup = state->backups[1];
    rebuild_rows(*state);
    EXPECT_EQ(value(4), "Press again");
    EXPECT_EQ(value(5), "Made Jan 04, 10:00:00  -  Restore");
    // Armed for one backup: the row shows it only while it stands for that backup.
    state->armed_backup = state->backups[2];
    rebuild_rows(*state);
    EXPECT_EQ(value(4), "Made Jan 05, 10:00:00  -  Restore");
}

// Backup rows that would read the same say what tells them apart, and no more: the seconds of
// the save's newest write, the backup's kind, when it was made.
TEST_F(SavesPage, RowsThatWouldReadTheSameSayWhatTellsThemApart) {
    // Pins local time to UTC, so that the file times below can be compared as exact texts. The
    // offset is state of the platform code and outlives this test, so the last line puts it back.
    platform::set_clock_for_tests(std::nullopt, 0);  // local time is UTC here
    struct Backup {
        const char* name;
        int newest;  // seconds after 12:00:00 on Jan 05 of its one file; -1: no file
    };
    struct Row {
        const char* case_name;
        std::vector<Backup> backups;
        std::vector<std::string> want;  // before "  -  Restore"
    };
    // Details are added in steps, and just to the rows that still clash. In "one minute", 12:00:05
    // and 12:00:40 gain seconds while 13:00 is already alone and stays short. In "one save, two
    // kinds" the kind settles it, so the "_2" in the name is not shown. In "one save, one kind"
    // the two imports share a kind and show when they were made, while the pimlet import shows its
    // kind. In "one second" the stamps are equal too, and the "(2)" from the name decides. A name
    // without a stamp is shown as it is.
    const Row rows[] = {
        {"apart to the minute",
         {{"backup_20260105_130000", 0}, {"backup_20260105_130100", 60}},
         {"Jan 05, 12:00", "Jan 05, 12:01"}},
        {"one minute",
         {{"backup_20260105_130000", 5},
          {"backup_20260105_130100", 40},
          {"backup_20260105_120000", 3600}},
         {"Jan 05, 12:00:05", "Jan 05, 12:00:40", "Jan 05, 13:00"}},
        // What tells them apart comes first: a long value is shortened at its end.
        {"one save, two kinds",
         {{"backup_20260105_130000_before_restore_2", 5}, {"backup_20260105_130000", 5}},
         {"Before restore  -  Jan 05, 12:00:05", "Jan 05, 12:00:05"}},
        {"one save, one kind",
         {{"backup_20260105_140000_before_import", 5},
          {"backup_20260105_130000_before_import", 5},
          {"backup_20260105_120000_before_pimlet_import", 5}},
         {"Made Jan 05, 14:00:00  -  Jan 05, 12:00:05",
          "Made Jan 05, 13:00:00  -  Jan 05, 12:00:05",
          "Before pimlet import  -  Jan 05, 12:00:05"}},
        {"one second",
         {{"backup_20260105_130000_2", 5}, {"backup_20260105_130000", 5}},
         {"Made Jan 05, 13:00:00 (2)  -  Jan 05, 12:00:05",
          "Made Jan 05, 13:00:00  -  Jan 05, 12:00:05"}},
        {"an empty backup alone", {{"backup_20260105_130000", -1}}, {""}},
        {"a name without a stamp",
         {{"backup_mine", 5}, {"backup_20260105_130000", 5}},
         {"backup_mine  -  Jan 05, 12:00:05", "Made Jan 05, 13:00:00  -  Jan 05, 12:00:05"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.case_name);
        // Both the folders and the list start afresh, or backups of the case before would clash
        // with these and bring out details the case does not expect.
        fs::remove_all(tree.build / "saves");
        state->backups.clear();
        for (const Backup& b : row.backups) {
            fs::path dir = add_backup(b.name);
            if (b.newest < 0) continue;
            TestTree::write(dir / "save" / "Map.sav", "m");
            using namespace std::chrono;
            auto at = sys_days{year{2026} / January / 5} + hours{12} + seconds{b.newest};
            // The time is set after the write and before show(), which reads it into row_facts.
            fs::last_write_time(dir / "save" / "Map.sav",
                                file_clock::from_sys(time_point_cast<system_clock::duration>(at)));
        }
        show(MenuPage::Saves);
        // Row 3 is BACKUP 1. The last part of the value is the same for each backup, so the table
        // leaves it out.
        for (size_t i = 0; i < row.want.size(); ++i)
            EXPECT_EQ(value(3 + i), row.want[i] + "  -  Restore") << "BACKUP " << i + 1;
    }
    platform::set_clock_for_tests(std::nullopt, std::nullopt);
}

// The value sums the files of the cache folder, including those in subfolders: 1048576 + 1648576
// bytes are 2.57 MB. Row 2 is also the one that asks for a second press before it clears anything.
TEST_F(MenuTest, MorePageShaderCacheSize) {
    show(MenuPage::More);
    EXPECT_EQ(labels(),
              (std::vector<std::string>{"OPEN LOGS FOLDER", "EDIT GRAPHICS.INI",
                                        "CLEAR SHADER CACHE", "OPEN PORT FOLDER", "BACK"}));
    EXPECT_EQ(value(2), "0 MB");
    fs::path cache = paths().shader_cache_dir;
    TestTree::write(cache / "pairs.txt", std::string(1048576, 'p'));
    TestTree::write(cache / "vk" / "a.bin", std::string(1048576 + 600000, 'a'));
    show(MenuPage::More);
    EXPECT_EQ(value(2), "3 MB");  // 2.57 MB rounds up
    // Arming is a state field, so rebuild_rows shows it, and the size read earlier comes back when
    // the row is disarmed.
    state->armed_row = 2;
    rebuild_rows(*state);
    EXPECT_EQ(value(2), "Press again");
    state->armed_row = -1;
    rebuild_rows(*state);
    EXPECT_EQ(value(2), "3 MB");

    fs::remove_all(cache);
    // A plain file at the folder's path counts as an empty cache; neither its size nor an error
    // shows.
    TestTree::write(cache, "a file in the folder's place");
    show(MenuPage::More);
    EXPECT_EQ(value(2), "0 MB");
}

TEST_F(MenuTest, SettingsPageRows) {
    // SetUp loaded graphics.ini before this write, so the values below can only show if opening
    // the page loads the file again.
    TestTree::write(paths().graphics_ini,
                    "window = Fullscreen\nwidth = 1366\nvolume = 70\nlanguage = xx\n");
    show(MenuPage::Settings);
    ASSERT_EQ(state->rows.size(), 14u);
    // Keys missing from the file show their defaults: with a width alone, the height is 720. A
    // language the launcher does not know is shown as written, so a hand edit is not hidden.
    const char* want[][2] = {
        {"DISPLAY", "Fullscreen"},
        {"WINDOW SIZE", "1366x720"},
        {"RESOLUTION", "1080p"},
        {"WIDESCREEN", "Off (16:9)"},
        {"FRAME RATE", "60 fps"},
        {"VSYNC", "Automatic"},
        {"VOLUME", "70 %"},
        {"LANGUAGE", "xx"},
        {"IN-GAME MENU (F1)", "On"},
        {"MOUSE CONTROLS", "Off"},
        {"FRAME-TIME COUNTER", "Off"},
        {"LOCAL PLAY ONLINE", "Off"},
        {"ROOM CODE TO JOIN", "Copy a friend's code, then press"},
        {"BACK", ""},
    };
    for (size_t i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(state->rows[i].label, want[i][0]);
        EXPECT_EQ(state->rows[i].value, want[i][1]);
        // The first 12 rows can be stepped left and right. ROOM CODE TO JOIN and BACK can only be
        // pressed.
        EXPECT_EQ(state->rows[i].adjustable(), i < 12);
    }
    // Edits made by hand show when the page is opened again.
    TestTree::write(paths().graphics_ini, "online_join = AB12CD\n");
    // Goes through change_page, the way a real page change does. The file was replaced as a whole,
    // so the width of 1366 has to be gone as well as the room code being there.
    change_page(*state, MenuPage::Settings);
    EXPECT_EQ(value(1), "1280 x 720");
    EXPECT_EQ(value(12), "AB12CD  -  press to paste another");
}

// The three pages whose rows depend on what is connected, on the residents found, and on how far
// an install has come.
TEST_F(MenuTest, ControlsAvatarAndInstallPages) {
    show(MenuPage::Controls);
    EXPECT_EQ(labels(), (std::vector<std::string>{"CONTROLLER", "EDIT CONTROLLERS.INI", "BACK"}));
    EXPECT_EQ(value(0), "None connected");
    state->controller_name = "Pad";
    rebuild_rows(*state);
    EXPECT_EQ(value(0), "Pad");

    // The numbers 3 and 7 belong to the residents and are not row indices: armed_row 1 means the
    // second entry, "rosa".
    state->residents = {{3, "Bixby"}, {7, "rosa"}};
    state->armed_row = 1;
    show(MenuPage::AvatarTarget);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Bixby", "rosa", "BACK"}));
    EXPECT_EQ(value(0), "Replace");
    EXPECT_EQ(value(1), "Press again to replace");
    EXPECT_EQ(value(2), "");

    struct Row {
        InstallPhase phase;
        int32_t armed;
        std::vector<std::string> labels;
        const char* first_value;
    };
    // The phases before the install show one waiting text. While it runs the page has a single row
    // and no BACK, and stopping takes two presses, hence the armed case.
    const Row rows[] = {
        {InstallPhase::PreparingRuntime, -1, {"GETTING READY", "BACK"}, "One moment"},
        {InstallPhase::FindingInputs, -1, {"GETTING READY", "BACK"}, "One moment"},
        {InstallPhase::Installing, -1, {"STOP THE INSTALL"}, "You can go on later"},
        {InstallPhase::Installing, 0, {"STOP THE INSTALL"}, "Press again"},
        {InstallPhase::Failed, -1, {"TRY AGAIN", "OPEN THE LOG", "BACK"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.phase << " armed " << row.armed);
        state->install_phase = row.phase;
        // show() leaves armed_row as it is, which is what lets the armed case be set up before the
        // page is built.
        state->armed_row = row.armed;
        show(MenuPage::Install);
        EXPECT_EQ(labels(), row.labels);
        EXPECT_EQ(value(0), row.first_value);
    }
}

// Rows can vanish under the focus, so building them pulls focused_row back to the last row: index
// 4 fits the five rows of More, and becomes 2 on the three rows of Controls.
TEST_F(MenuTest, FocusStaysInsideTheRows) {
    state->focused_row = 4;
    show(MenuPage::More);
    EXPECT_EQ(state->focused_row, 4);
    show(MenuPage::Controls);
    EXPECT_EQ(state->focused_row, 2);
    // A page value with no builder gives no rows. The focus then rests at 0 and not at -1.
    show(static_cast<MenuPage>(7));
    EXPECT_TRUE(state->rows.empty());
    EXPECT_EQ(state->focused_row, 0);

    // The install page shrinking to its one row while an install runs.
    state->install_phase = InstallPhase::Failed;
    state->focused_row = 2;
    show(MenuPage::Install);
    state->install_phase = InstallPhase::Installing;
    rebuild_rows(*state);
    EXPECT_EQ(state->focused_row, 0);
    // And back to the six input rows when it stops.
    state->install_phase = InstallPhase::Idle;
    rebuild_rows(*state);
    // The page grows again but the focus stays at 0; the earlier index of 2 is not remembered.
    EXPECT_EQ(state->rows.size(), 6u);
    EXPECT_EQ(state->focused_row, 0);
}

// The rows follow the state with no call after a change: the frame's check finds them out of
// date and builds them again; with nothing changed it leaves them alone.
TEST_F(MenuTest, RowsFollowTheStateWithoutACall) {
    make_build();
    show(MenuPage::Home);
    EXPECT_EQ(value(4), "Keyboard");
    state->controller_name = "Island Pad";
    sync_rows(*state);
    EXPECT_EQ(value(4), "Island Pad");

    // A fact of the disk shows once it is read, not before: the builder reads no file.
    TestTree::write(tree.port / "scripts" / "install.py", "");
    TestTree::write(tree.port / "version.txt", "1.2\n");
    TestTree::write(tree.build / "install_state.json", R"({"version": "1.1"})");
    // The files are on the disk but not in row_facts, so the check finds nothing changed and PLAY
    // keeps its old value.
    sync_rows(*state);
    EXPECT_EQ(value(0), "");
    read_row_facts(*state);
    sync_rows(*state);
    EXPECT_EQ(value(0), "Updates first");

    // A page that changes under the rows, and a phase that shrinks them.
    state->page = MenuPage::Install;
    // The page and phase are set with no show(), so the check has to notice both by itself.
    state->install_phase = InstallPhase::Installing;
    state->focused_row = 0;
    sync_rows(*state);
    EXPECT_EQ(labels(), (std::vector<std::string>{"STOP THE INSTALL"}));
    state->armed_row = 0;
    sync_rows(*state);
    EXPECT_EQ(value(0), "Press again");

    // Unchanged state: the rows stay the very rows built last.
    state->rows[0].value = "left alone";
    // The text planted above is not something the state would produce. If the rows were built
    // again it would be gone, so its survival shows that nothing was built.
    sync_rows(*state);
    EXPECT_EQ(value(0), "left alone");
}

// The key covers every field the builders read: for each change of one of them on every page,
// rows that come out different come with a different key.
TEST_F(MenuTest, EveryFieldTheRowsReadChangesTheirKey) {
    using Change = std::function<void(LauncherState&)>;
    // The names differ in their day, so the two backups give different texts wherever the rows
    // show when a backup was made.
    const fs::path backup_a = tree.root / "backup_20260105_100000";
    const fs::path backup_b = tree.root / "backup_20260104_100000";
    // One field the rows are built from, with a change that should be visible. Some fields show
    // only in a certain setting, which prepare sets up before the first build so that it is not
    // taken for the change itself. A new field read by a builder needs a row here.
    struct Row {
        const char* field;
        Change change;
        Change prepare = {};  // what the field needs around it to show
    };
    // Examples of prepare: armed_backup matters only while a backup's row is armed, so row 3 is
    // armed first; the "game" key matters only while the folder is not usable; whether the dump
    // folder was found matters only once one is named. The armed row is tried at 3 and at 0,
    // because the row that asks for a second press differs from page to page.
    const Row rows[] = {
        {"armed_row", [](LauncherState& s) { s.armed_row = s.armed_row == 3 ? 2 : 3; }},
        {"armed_row 0", [](LauncherState& s) { s.armed_row = 0; }},
        {"armed_backup", [&](LauncherState& s) { s.armed_backup = backup_b; },
         [](LauncherState& s) { s.armed_row = 3; }},
        {"game_process",
         [](LauncherState& s) { s.game_process = platform::ProcessRecord::not_owning(1); }},
        {"game_installed", [](LauncherState& s) { s.row_facts.game_installed ^= true; }},
        {"install_needs_update",
         [](LauncherState& s) { s.row_facts.install_needs_update ^= true; }},
        {"build_present", [](LauncherState& s) { s.row_facts.build_present ^= true; }},
        {"game_folder_usable", [](LauncherState& s) { s.row_facts.game_folder_usable ^= true; }},
        {"game_version", [](LauncherState& s) { s.row_facts.game_version = "1.0.0"; }},
        {"launcher.ini game", [](LauncherState& s) { s.unsaved_game_folder = "D:\\Vorrin"; },
         [](LauncherState& s) { s.row_facts.game_folder_usable = false; }},
        {"save_bytes", [](LauncherState& s) { s.save_bytes = s.save_bytes ? 0 : 5; }},
        {"save_date_text", [](LauncherState& s) { s.save_date_text = "Feb 01, 09:00"; }},
        {"controller_name", [](LauncherState& s) { s.controller_name = "Other Pad"; }},
        {"graphics.ini", [](LauncherState& s) { s.graphics_ini.lines = {"volume = 30"}; }},
        {"graphics.ini room code",
         [](LauncherState& s) { s.graphics_ini.lines.push_back("online_join = AB12C-D34EF"); }},
        {"backups",
         [&](LauncherState& s) {
             // The same two folders in the other order. A key that ignored order would leave
             // BACKUP 1 pointing at the wrong folder.
             s.backups = {backup_b, backup_a};
         }},
        {"backups fewer", [&](LauncherState& s) { s.backups.pop_back(); }},
        {"backup newest", [](LauncherState& s) { s.row_facts.backup_newest.at(0).newest += 1e9; }},
        {"shader_cache_bytes",
         [](LauncherState& s) { s.row_facts.shader_cache_bytes = 5 * 1048576; }},
        {"residents", [](LauncherState& s) { s.residents.at(1).name = "Rosa"; }},
        {"residents fewer", [](LauncherState& s) { s.residents.pop_back(); }},
        {"install_phase", [](LauncherState& s) { s.install_phase = InstallPhase::Failed; }},
        {"game_file", [](LauncherState& s) { s.game_file = "C:\\g\\Other.gpa"; }},
        {"update_file", [](LauncherState& s) { s.update_file.clear(); }},
        {"keys_file", [](LauncherState& s) { s.keys_file.clear(); }},
        {"dump_folder", [](LauncherState& s) { s.dump_folder = "D:\\Dump"; }},
        {"game_file_found", [](LauncherState& s) { s.game_file_found ^= true; }},
        {"update_file_found", [](LauncherState& s) { s.update_file_found ^= true; }},
        {"keys_file_found", [](LauncherState& s) { s.keys_file_found ^= true; }},
        {"dump_folder_found", [](LauncherState& s) { s.dump_folder_found ^= true; },
         [](LauncherState& s) { s.dump_folder = "D:\\Dump"; }},
    };
    // What counts as a visible change: label, value and the backup a row stands for. The path is
    // included because two rows can read the same and still restore different folders.
    auto texts = [](const LauncherState& s) {
        std::vector<std::string> out;
        for (const MenuRow& r : s.rows)
            out.push_back(r.label + "|" + r.value + "|" + platform::path_to_utf8(r.backup));
        return out;
    };
    // A state where every row has something to show.
    auto fill = [&](LauncherState& s, MenuPage page, InstallPhase phase) {
        s.page = page;
        s.install_phase = phase;
        s.armed_row = -1;
        s.row_facts.game_installed = true;
        s.row_facts.game_folder_usable = true;
        s.row_facts.game_version = "1.0.4";
        s.save_bytes = 10;
        s.save_date_text = "Jan 05, 21:30";
        s.backups = {backup_a, backup_b};
        s.row_facts.backup_newest = {{backup_a, 133800000000000000}, {backup_b, 0}};
        s.armed_backup = backup_a;
        s.residents = {{3, "Bixby"}, {7, "rosa"}};
        s.game_file = "C:\\g\\Vorrin.gpa";
        s.update_file = "C:\\g\\Update 1.0.4.gpa";
        s.keys_file = "C:\\g\\prod.keys";
        s.dump_folder.clear();
    };
    // Collects the fields whose change was seen on some page, for the check after the loops.
    std::set<std::string> shown;
    for (uint32_t page = 0; page <= 6; ++page) {
        for (InstallPhase phase : {InstallPhase::Idle, InstallPhase::FindingInputs,
                                   InstallPhase::Installing, InstallPhase::Failed}) {
            for (const Row& row : rows) {
                SCOPED_TRACE(testing::Message() << "page " << page << ", phase "
                                                << static_cast<int>(phase) << ": " << row.field);
                // A new state for each combination, so that one change cannot hide or cause the
                // effect of the next.
                LauncherState s;
                fill(s, static_cast<MenuPage>(page), phase);
                if (row.prepare) row.prepare(s);
                rebuild_rows(s);
                const std::vector<std::string> before = texts(s);
                const uint64_t key_before = rows_key(s);
                row.change(s);
                // Taken before the rows are built again, the moment at which sync_rows has to
                // decide whether they are out of date.
                const uint64_t key_after = rows_key(s);
                rebuild_rows(s);
                // The rule runs one way. Different rows need a different key, or the page would go
                // on showing old text; a new key with the same rows is allowed, as it costs no
                // more than a needless build.
                if (texts(s) != before) {
                    shown.insert(row.field);
                    EXPECT_NE(key_after, key_before);
                }
            }
        }
    }
    // Each change shows on some page: the table tests the key, not nothing.
    for (const Row& row : rows)
        EXPECT_TRUE(shown.contains(row.field)) << row.field << " changed no row";
}

TEST(ValueColour, ByTextFirstMatchWins) {
    const SDL_FColor good{0.8f, 0.9f, 0.46f, 1}, problem{1, 0.5f, 0.42f, 1},
        accent{0.98f, 0.7f, 0.3f, 1}, neutral{0.8f, 0.82f, 0.86f, 1};
    // Some texts match as a whole and some by their beginning. "Press again" is accent but "Press
    // again to replace" is neutral, and "Not installed yet" is not a problem, while "Found: " and
    // "Saved " may be followed by anything. "Optional: Choose..." stays neutral, so a match inside
    // the text does not count. Rewording a value on a page can therefore change its colour.
    const std::pair<const char*, SDL_FColor> rows[] = {
        {"Found: D:\\game.gpa", good},
        {"Chosen", good},
        {"On", good},
        {"Off", neutral},
        {"4K", neutral},
        {"Saved Jan 05, 21:30", good},
        {"Choose...", accent},
        {"Press again", accent},
        {"About 40 minutes", accent},
        {"Wrong folder", problem},
        {"Not installed", problem},
        {"", neutral},
        {"Optional: Choose...", neutral},
        {"About 20 minutes (update)", neutral},
        {"Press again to replace", neutral},
        {"Not installed yet", neutral},
    };
    for (const auto& [text, want] : rows) {
        SCOPED_TRACE(text);
        SDL_FColor c = value_colour(text);
        EXPECT_EQ(c.r, want.r);
        EXPECT_EQ(c.g, want.g);
        EXPECT_EQ(c.b, want.b);
        EXPECT_EQ(c.a, want.a);
    }
}

// A row does what its label says on every page and in every state the page has: the builders
// and activate_row meet only through the row's action.
TEST_F(MenuTest, EachRowCarriesTheActionOfItsLabel) {
    using A = RowAction;
    // Labels that mean one action wherever this table is consulted. GAME stands for the folder on
    // the home page; on the install page it chooses a file, which the loop handles before it looks
    // here. GAME FOLDER is what the install page calls its row once a dump folder is set.
    const std::map<std::string, RowAction> by_label = {
        {"PLAY", A::Play},
        {"GAME", A::ChooseGameFolder},
        {"SETTINGS", A::OpenSettings},
        {"SAVE DATA", A::OpenSaves},
        {"CONTROLS", A::OpenControls},
        {"MORE", A::OpenMore},
        {"QUIT", A::Quit},
        {"ROOM CODE TO JOIN", A::PasteRoomCode},
        {"BACK", A::Back},
        {"BACK UP NOW", A::BackUpNow},
        {"IMPORT A SAVE", A::ImportSave},
        {"IMPORT A PIMLET", A::ImportPimlet},
        {"OPEN SAVE FOLDER", A::OpenSaveFolder},
        {"OPEN BACKUPS FOLDER", A::OpenBackupsFolder},
        {"CONTROLLER", A::ShowsValue},
        {"EDIT CONTROLLERS.INI", A::EditControllersIni},
        {"OPEN LOGS FOLDER", A::OpenLogsFolder},
        {"EDIT GRAPHICS.INI", A::EditGraphicsIni},
        {"CLEAR SHADER CACHE", A::ClearShaderCache},
        {"OPEN PORT FOLDER", A::OpenPortFolder},
        {"GETTING READY", A::ShowsValue},
        {"STOP THE INSTALL", A::StopInstall},
        {"TRY AGAIN", A::TryInstallAgain},
        {"OPEN THE LOG", A::OpenInstallLog},
        {"UPDATE 1.0.4", A::ChooseUpdateFile},
        {"PROD.KEYS", A::ChooseKeysFile},
        {"OR A DUMP FOLDER", A::ChooseDumpFolder},
        {"GAME FOLDER", A::ChooseDumpFolder},
        {"USE GAME FILES INSTEAD", A::UseGameFiles},
        {"INSTALL", A::Install},
    };
    // Five backups for a page that shows four. They may share one path, since the test looks at
    // labels, actions and items and restores nothing.
    state->backups.assign(5, tree.build / "saves" / "backup_x");
    state->residents = {{3, "Bixby"}, {7, "Rosa"}};
    struct Shown {
        MenuPage page;
        InstallPhase phase;
        const char* dump_folder;
    };
    using P = MenuPage;
    using I = InstallPhase;
    // The install page comes up once for each set of rows it can have, including twice for
    // choosing inputs: with separate files and with a dump folder.
    const Shown pages[] = {
        {P::Home, I::Idle, ""},
        {P::Settings, I::Idle, ""},
        {P::Saves, I::Idle, ""},
        {P::Controls, I::Idle, ""},
        {P::More, I::Idle, ""},
        {P::AvatarTarget, I::Idle, ""},
        {P::Install, I::Idle, ""},
        {P::Install, I::InputsReady, "/in/dump"},
        {P::Install, I::PreparingRuntime, ""},
        {P::Install, I::FindingInputs, ""},
        {P::Install, I::Installing, ""},
        {P::Install, I::Failed, ""},
    };
    for (const Shown& shown : pages) {
        SCOPED_TRACE(testing::Message() << "page " << shown.page << " phase " << shown.phase);
        state->install_phase = shown.phase;
        state->dump_folder = shown.dump_folder;
        show(shown.page);
        ASSERT_FALSE(state->rows.empty());
        for (size_t i = 0; i < state->rows.size(); ++i) {
            const MenuRow& row = state->rows[i];
            SCOPED_TRACE(row.label);
            EXPECT_TRUE(action_belongs_on(row.action, shown.page));
            // An item of -1 means that the row's item is not checked, as for actions that need no
            // index.
            RowAction want = A::None;
            int32_t item = -1;
            // Settings and residents are matched by position and not by label: the item is an
            // index into settings_table() or state->residents, so a shifted row would change the
            // wrong setting or replace the wrong resident.
            if (shown.page == P::Settings && i < kSettingCount) {
                want = A::StepSetting, item = static_cast<int32_t>(i);
                EXPECT_EQ(row.label, settings_table()[i].label);
            } else if (shown.page == P::AvatarTarget && i < state->residents.size()) {
                want = A::ReplaceResident, item = static_cast<int32_t>(i);
                EXPECT_EQ(row.label, state->residents[i].name);
            } else if (row.label.rfind("BACKUP ", 0) == 0) {
                // Labels count from 1 and items from 0: "BACKUP 3" has item 2. The space in the
                // prefix matters little for "BACK UP NOW", which already differs at its fifth
                // character.
                want = A::RestoreBackup, item = std::stoi(row.label.substr(7)) - 1;
            } else if (shown.page == P::Install && row.label == "GAME") {
                want = A::ChooseGameFile;
            } else {
                auto found = by_label.find(row.label);
                // A label missing from the table ends the test here, before the iterator is used,
                // so a new row on a page needs its entry above.
                ASSERT_NE(found, by_label.end());
                want = found->second;
            }
            EXPECT_EQ(row.action, want);
            if (item >= 0) {
                EXPECT_EQ(row.item, item);
            }
        }
    }
    // A page's own actions only: BACK never on the home page, PLAY only there.
    EXPECT_FALSE(action_belongs_on(A::Back, P::Home));
    EXPECT_FALSE(action_belongs_on(A::Play, P::Settings));
    EXPECT_FALSE(action_belongs_on(A::None, P::Home));
}

}  // namespace
