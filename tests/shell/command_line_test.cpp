/*
 * Checks how argument words become a run mode and window options, how page words, canvas sizes and
 * test exit texts are read, and how the built launcher ends when its unattended folder is empty.
 * The parsing tests are tables of inputs and expected fields and touch no files. Only the last
 * test starts a real process, from a copy in a temporary tree.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/menu_rows.h"
#include "support/system.h"
#include "support/temp_tree.h"

namespace {

// Splits at whitespace only, so a table line cannot hold an argument with a space in it.
// Extraction never yields an empty word, hence the '' mark for an empty argument. The program name
// goes first because the parser reads its options from the second element on.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out{"VorrinLauncher.exe"};
    std::istringstream in(line);
    for (std::string w; in >> w;)
        out.push_back(w == "''" ? std::string() : w);
    return out;
}

// What one command line gives; a field left out is what the plain window has.
struct Row {
    const char* line;
    RunMode mode = RunMode::Window;
    const char* shot = nullptr;  // nullptr: no screenshot file
    const char* page = "";
    const char* import_folder = nullptr;
    const char* pimlet = nullptr;
    // Also the value when an avatar import lacks its slot and is ignored. A negative slot alone
    // does not mean absent: the text -4 is passed on as -4.
    int32_t slot = -1;
    const char* auto_install = nullptr;
    bool play = false;
    bool headless = false;
    StartAction action = StartAction::None;
    bool hidden = false;
};

// Options are scanned left to right, and a word taken as the page of --shot is still read as an
// option itself: "--shot a.bmp --play" gives the page "--play" and also sets play. Slot text is
// read as far as its digits go, so "12abc" is 12 and "x" is 0, while 99999999999 is held at the
// largest int32_t, 2147483647.
TEST(CommandLine, ModesAndOptions) {
    // clang-format off
    const Row rows[] = {
        {.line = ""},
        {.line = "--bootstrap", .mode = RunMode::Bootstrap},
        {.line = "--bootstrap --play", .mode = RunMode::Bootstrap},
        // Only the first argument selects the bootstrap.
        {.line = "--play --bootstrap", .play = true, .action = StartAction::Play, .hidden = true},
        {.line = "--shortcut a b c d e f", .mode = RunMode::Shortcut},
        {.line = "--shortcut a b c d e f g --play", .mode = RunMode::Shortcut},
        // Five words after --shortcut: the window, which ignores the unknown words.
        {.line = "--shortcut a b c d e"},
        {.line = "x --shortcut a b c d e f"},
        {.line = "--shot a.bmp", .shot = "a.bmp", .hidden = true},
        {.line = "--shot a.bmp saves", .shot = "a.bmp", .page = "saves", .hidden = true},
        // The last complete --shot wins; one without a page keeps the earlier page word.
        {.line = "--shot a.bmp saves --shot b.bmp", .shot = "b.bmp", .page = "saves", .hidden = true},
        {.line = "--shot a.bmp saves --shot b.bmp more", .shot = "b.bmp", .page = "more", .hidden = true},
        {.line = "--shot a.bmp --shot", .shot = "a.bmp", .page = "--shot", .hidden = true},
        {.line = "--shot"},
        {.line = "--shot '' install", .shot = "", .page = "install", .hidden = true},
        // A screenshot never plays.
        {.line = "--shot a.bmp --play", .shot = "a.bmp", .page = "--play", .play = true, .hidden = true},
        // An import runs on the screenshot canvas without a file to save.
        {.line = "--import X --play", .shot = "", .import_folder = "X", .play = true, .headless = true, .hidden = true},
        {.line = "--import"},
        {.line = "--import A --import B", .shot = "", .import_folder = "B", .headless = true, .hidden = true},
        {.line = "--import-pimlet f.vkp 3", .shot = "", .pimlet = "f.vkp", .slot = 3, .headless = true, .hidden = true},
        {.line = "--import-pimlet f x", .shot = "", .pimlet = "f", .slot = 0, .headless = true, .hidden = true},
        {.line = "--import-pimlet f 12abc", .shot = "", .pimlet = "f", .slot = 12, .headless = true, .hidden = true},
        {.line = "--import-pimlet f -4", .shot = "", .pimlet = "f", .slot = -4, .headless = true, .hidden = true},
        {.line = "--import-pimlet f 99999999999", .shot = "", .pimlet = "f", .slot = 2147483647, .headless = true, .hidden = true},
        // The slot argument is missing: the option is ignored.
        {.line = "--import-pimlet f"},
        {.line = "--play --import-pimlet f", .play = true, .action = StartAction::Play, .hidden = true},
        {.line = "--auto-install D", .auto_install = "D", .action = StartAction::AutoInstall, .hidden = true},
        {.line = "--auto-install D --play", .auto_install = "D", .play = true, .action = StartAction::AutoInstall, .hidden = true},
        {.line = "--play --auto-install", .play = true, .action = StartAction::Play, .hidden = true},
        {.line = "--play", .play = true, .action = StartAction::Play, .hidden = true},
        {.line = "--PLAY --unknown 5"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        CommandLine cl = parse_command_line(words(row.line));
        EXPECT_EQ(cl.mode, row.mode);
        // The window fields of a bootstrap or shortcut row are just the table's defaults and claim
        // nothing, as in "--bootstrap --play", so they are not compared.
        if (row.mode != RunMode::Window) continue;
        const WindowOptions& o = cl.window;
        // Presence is asserted before the value is read, since reading an empty optional is
        // undefined. It also keeps two cases apart: an import has a screenshot file that is the
        // empty string, a plain window has none.
        ASSERT_EQ(o.shot_file.has_value(), row.shot != nullptr);
        if (row.shot) {
            EXPECT_EQ(*o.shot_file, row.shot);
        }
        EXPECT_EQ(o.shot_page, row.page);
        ASSERT_EQ(o.import_folder.has_value(), row.import_folder != nullptr);
        if (row.import_folder) {
            EXPECT_EQ(*o.import_folder, row.import_folder);
        }
        ASSERT_EQ(o.pimlet_file.has_value(), row.pimlet != nullptr);
        if (row.pimlet) {
            EXPECT_EQ(*o.pimlet_file, row.pimlet);
        }
        EXPECT_EQ(o.pimlet_slot, row.slot);
        ASSERT_EQ(o.auto_install_dump.has_value(), row.auto_install != nullptr);
        if (row.auto_install) {
            EXPECT_EQ(*o.auto_install_dump, row.auto_install);
        }
        EXPECT_EQ(o.play, row.play);
        EXPECT_EQ(o.headless, row.headless);
        // The action is worked out from the other options: an unattended install goes before play,
        // and a screenshot or an import leaves no action even when play is set.
        EXPECT_EQ(o.start_action(), row.action);
        // In this table the window is hidden exactly when there is a screenshot file, even an
        // empty one, or a start action.
        EXPECT_EQ(o.window_hidden(), row.hidden);
    }
}

// The six words after --shortcut are taken by position, so swapping two fields would still parse
// but write a wrong link. The last one is empty on purpose: an empty icon still counts as the
// sixth word.
TEST(CommandLine, ShortcutArgumentsInOrder) {
    CommandLine cl = parse_command_line(
        {"x", "--shortcut", "@desktop", "Vorrin.lnk", "C:\\t.exe", "C:\\w", "Play", ""});
    ASSERT_EQ(cl.mode, RunMode::Shortcut);
    EXPECT_EQ(cl.shortcut.where, "@desktop");
    EXPECT_EQ(cl.shortcut.link_name, "Vorrin.lnk");
    EXPECT_EQ(cl.shortcut.target, "C:\\t.exe");
    EXPECT_EQ(cl.shortcut.working_dir, "C:\\w");
    EXPECT_EQ(cl.shortcut.description, "Play");
    EXPECT_EQ(cl.shortcut.icon, "");
}

// The list lacks even the program name, so the parser must check the length before it looks at the
// first option.
TEST(CommandLine, NoArgumentsAtAll) {
    CommandLine cl = parse_command_line({});
    EXPECT_EQ(cl.mode, RunMode::Window);
    EXPECT_FALSE(cl.window.shot_file);
}

// Page words match in exact lower case and anything else falls back to the home page. That makes
// it harmless for --shot to take a following option such as "--play" as its page word.
TEST(CommandLine, ShotPageWords) {
    using P = MenuPage;
    const std::pair<const char*, MenuPage> rows[] = {
        {"", P::Home},       {"settings", P::Settings},
        {"saves", P::Saves}, {"controls", P::Controls},
        {"more", P::More},   {"install", P::Install},
        {"Saves", P::Home},  {"home", P::Home},
        {"--play", P::Home},
    };
    for (auto [word, page] : rows) {
        SCOPED_TRACE(word);
        EXPECT_EQ(page_for_shot_word(word), page);
    }
}

// The screenshot canvas's size: --shot keeps its page word wherever --shot-size stands, and a
// size that is not two whole numbers in range leaves 1600 x 900.
TEST(CommandLine, ShotSize) {
    // The page is checked along with the size because the two options compete for words: with
    // --shot-size right after the file name, "--shot-size" becomes the page word and the size is
    // still read.
    struct Row {
        std::vector<std::string> args;
        int32_t width, height;
        const char* page;
    };
    // A refused size is dropped whole. "1024x-768" has a usable width but gives 1600 x 900, not
    // 1024 x 900. The widths 319 and 8193 are refused, while 800 and 5120 are taken.
    const Row rows[] = {
        {{"x", "--shot", "a.bmp"}, 1600, 900, ""},
        {{"x", "--shot-size", "1080x1920", "--shot", "a.bmp", "saves"}, 1080, 1920, "saves"},
        {{"x", "--shot", "a.bmp", "more", "--shot-size", "5120x1440"}, 5120, 1440, "more"},
        {{"x", "--shot", "a.bmp", "--shot-size", "800x1280"}, 800, 1280, "--shot-size"},
        {{"x", "--shot", "a.bmp", "--shot-size", "319x900"}, 1600, 900, "--shot-size"},
        {{"x", "--shot", "a.bmp", "--shot-size", "8193x900"}, 1600, 900, "--shot-size"},
        {{"x", "--shot", "a.bmp", "--shot-size", "1024"}, 1600, 900, "--shot-size"},
        {{"x", "--shot", "a.bmp", "--shot-size", "1024x-768"}, 1600, 900, "--shot-size"},
        {{"x", "--shot", "a.bmp", "--shot-size", "x768"}, 1600, 900, "--shot-size"},
        {{"x", "--shot", "a.bmp", "--shot-size"}, 1600, 900, "--shot-size"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.back());
        WindowOptions o = parse_command_line(row.args).window;
        EXPECT_EQ(o.shot_width, row.width);
        EXPECT_EQ(o.shot_height, row.height);
        EXPECT_EQ(o.shot_page, row.page);
    }
}

// The text is an exit code, then optionally a colon and a log path. Only the first colon splits,
// so the path "C:\\logs\\play.log" keeps its own drive colon.
TEST(CommandLine, TestExitVariable) {
    struct ExitRow {
        const char* text;
        uint32_t code;
        const char* log;  // nullptr: no path
    };
    // The prefix picks the base: 0x is hexadecimal and a leading 0 octal, so "017" is 1 * 8 + 7 =
    // 15. A minus sign wraps in 32 bits, making "-5" 4294967296 - 5 = 0xFFFFFFFB, while a number
    // too large for 32 bits stops at 0xFFFFFFFF. Text without a number gives 0.
    const ExitRow rows[] = {
        {"0", 0, nullptr},
        {"4", 4, nullptr},
        {"3221225477:C:\\logs\\play.log", 3221225477u, "C:\\logs\\play.log"},
        {"0xC0000005", 0xC0000005u, nullptr},
        {"0XC0000409:x.log", 0xC0000409u, "x.log"},
        {"017", 15, nullptr},
        {"  12", 12, nullptr},
        {"abc", 0, nullptr},
        {"", 0, nullptr},
        {":only/a/path", 0, "only/a/path"},
        {"5:", 5, ""},
        {"-1", 0xFFFFFFFFu, nullptr},
        {"-5", 0xFFFFFFFBu, nullptr},
        {"+7", 7, nullptr},
        {"--7", 0, nullptr},
        {"4294967296", 0xFFFFFFFFu, nullptr},
        {"99999999999999999999999", 0xFFFFFFFFu, nullptr},
        {"12junk", 12, nullptr},
    };
    for (const ExitRow& row : rows) {
        SCOPED_TRACE(row.text);
        TestExit t = parse_test_exit(row.text);
        EXPECT_EQ(t.code, row.code);
        // "5:" has a path that is empty and "5" has none, so presence is compared apart from the
        // text.
        ASSERT_EQ(t.log_path.has_value(), row.log != nullptr);
        if (row.log) {
            EXPECT_EQ(*t.log_path, row.log);
        }
    }
}

// The built launcher given an empty unattended folder ends at once with its line, instead of
// waiting on an install page that its hidden window never shows.
TEST(CommandLine, AnEmptyAutoInstallFolderEndsAtOnce) {
    test_support::TempFolder tree("empty-auto-install");
    std::filesystem::path built = test_support::build_file(VORRIN_LAUNCHER_EXE);
    // The copy gets the port/build/work layout inside the temporary tree, so that the logs folder
    // and state.json can be looked for under port/build there.
    std::filesystem::path work = tree.path() / "port" / "build" / "work";
    std::filesystem::create_directories(work);
    std::filesystem::copy_file(built, work / built.filename());
    // The empty string is passed as a real argument, so the option is complete and only its value
    // is empty. The minute is a limit for a launcher that hangs, not a wait.
    test_support::ProgramRun run = test_support::run_program(
        work / built.filename(), {"--auto-install", ""}, tree.path(), std::chrono::seconds(60));
    // Asserted, because the exit code and the output say nothing about a run that did not end.
    ASSERT_TRUE(run.finished) << "still running after a minute";
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out,
              "FAILED: The game folder is missing. --auto-install needs the folder of a game "
              "dump.\n");
    // Nothing of an install was begun: no installer child wrote a log, no state was made.
    EXPECT_FALSE(std::filesystem::exists(tree.path() / "port" / "build" / "logs"));
    EXPECT_FALSE(std::filesystem::exists(tree.path() / "port" / "build" / "state.json"));
}

}  // namespace
