#include "install/pipeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/state.h"
#include "install/bootstrap.h"
#include "menu/outcome.h"
#include "menu/pages.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "support/captured_stdout.h"
#include "support/temp_tree.h"
#include "support/test_tree.h"

namespace {

namespace fs = std::filesystem;
using test_support::write_file;

// Written the way the calls file records it, with a tab between arguments, so a space inside an
// argument can't be mistaken for a boundary.
const char kImportCall[] = "-c\timport zstandard, PIL, Crypto, lz4";
// Makes the scenario create the two files of a finished build. A run counts as installed only with
// these and exit code 0; FailedInstallsSayWhy takes away one and then the other.
const char kInstallOk[] =
    "file build/work/vorrin_native.exe x\nfile build/work/vorrin_game.dll x\n";

// An installation tree with the stand-in interpreter as deps/python/python.exe; the scripts
// are scenario files beside the script paths the launcher names.
class Pipeline : public testing::Test {
  protected:
    // The name comes without .py: "install" writes scripts/install.scenario. Tests with several
    // rows call it again for each row, before starting the step.
    void script(const char* name, const std::string& scenario) {
        write_file(port_ / "scripts" / (std::string(name) + ".scenario"), scenario);
    }

    // Runs the frame loop's installer step until no child runs (a step may start the next).
    void drive() {
        // A failed ASSERT returns from drive() only, so the calling test still goes on to its own
        // checks.
        ASSERT_TRUE(test_support::wait_until([&] {
            // The outcome is applied before asking whether a child is busy, because the step that
            // ends the search or the install may have started another child.
            apply_outcome(s_, step_installer_child(s_));
            return !installer_busy(s_);
        })) << "the installer child did not end";
    }

    // The arguments of every call the stand-in interpreter received, one call a line.
    std::vector<std::string> calls() {
        // No calls file yet reads as an empty list. A text of "a\tb\nc\n" gives two entries,
        // "a\tb" and "c"; the tabs stay in, so tests compare whole calls.
        std::vector<std::string> out;
        std::string text =
            platform::read_file(python_.parent_path() / "fake_python_calls.txt").value_or("");
        size_t start = 0;
        while (start < text.size()) {
            size_t lf = text.find('\n', start);
            out.push_back(text.substr(start, lf - start));
            start = lf + 1;
        }
        return out;
    }
    // Removing a file that does not exist is no error for fs::remove, so this may run before the
    // first call was ever recorded.
    void forget_calls() { fs::remove(python_.parent_path() / "fake_python_calls.txt"); }

    // The start common to the script calls: -u, then the script's path in UTF-8. Tests append the
    // options, each after a tab.
    std::string script_call(const char* name) {
        return "-u\t" + platform::path_to_utf8(port_ / "scripts" / name);
    }

    // The search has ended with the given result and the install runs its scenario.
    void search_then(const std::string& find_output, MenuPage page = MenuPage::Install) {
        script("find_inputs", find_output);
        s_.page = page;
        start_input_search(s_);
        drive();
    }

    // The order of these members matters: port_ and python_ are initialised from tree_, so it must
    // be declared first. s_ comes last and is therefore destroyed before the tree it works in.
    TestTree tree_;
    fs::path port_ = tree_.port;
    fs::path python_ = tree_.add_fake_python();
    LauncherState s_;
};

// [SECTION] The search

TEST_F(Pipeline, SearchResultFillsTheInputsAndMovesTheFocus) {
    // Each row is one search output and the input fields it must lead to. A dump alone, or a base
    // together with keys, is enough to move the focus to INSTALL; a base alone leaves it on row 0.
    struct Row {
        const char* what;
        std::string output;
        std::string game, update, keys, firmware, dump;
        int focus;  // -2: the INSTALL row (rows - 2)
    };
    // The output lines are joined before reading, so a document may span several. Text after the
    // document is tolerated, text before it makes the search find nothing, and members that are
    // not strings count as empty. None of these is a failed search.
    const Row rows[] = {
        {"all found",
         "out {\"best\": {\"base\": \"/d/g.pkg\", \"update\": \"/d/u.pkg\", \"prod_keys\": "
         "\"/d/prod.keys\", \"firmware\": \"/d/fw\", \"dump\": \"\"}, \"found\": {}}\n",
         "/d/g.pkg", "/d/u.pkg", "/d/prod.keys", "/d/fw", "", -2},
        {"only a dump", "out {\"best\": {\"dump\": \"/d/dump\"}}\n", "", "", "", "", "/d/dump", -2},
        {"base without keys", "out {\"best\": {\"base\": \"/d/g.pkg\"}}\n", "/d/g.pkg", "", "", "",
         "", 0},
        {"document over several lines",
         "out {\nout   \"best\": {\"prod_keys\": \"k\",\nout \"base\": \"b\"}}\n", "b", "", "k", "",
         "", -2},
        {"text before the document", "out searching...\nout {\"best\": {\"base\": \"b\"}}\n", "",
         "", "", "", "", 0},
        {"text after the document", "out {\"best\": {\"dump\": \"x\"}}\nout done\n", "", "", "", "",
         "x", -2},
        {"members of the wrong kinds",
         "out {\"best\": {\"base\": 5, \"update\": [\"u\"], \"prod_keys\": {\"p\": \"k\"}, "
         "\"firmware\": true, \"dump\": null}}\n",
         "", "", "", "", "", 0},
        {"best is an array", "out {\"best\": [\"/d/g.pkg\"]}\n", "", "", "", "", "", 0},
        {"best is a string", "out {\"best\": \"/d/g.pkg\"}\n", "", "", "", "", "", 0},
        {"no output", "", "", "", "", "", "", 0},
        {"cut document", "out {\"best\": {\"dump\": \"/d/du\n", "", "", "", "", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Earlier values show that a search clears what it did not find. firmware_path is not
        // preset, but the first row leaves /d/fw in it and the second row expects it empty.
        s_.game_file = s_.update_file = s_.keys_file = s_.dump_folder = "earlier";
        s_.install_detail = "bootstrap line";
        search_then(row.output);
        EXPECT_EQ(s_.install_phase, InstallPhase::InputsReady);
        EXPECT_EQ(s_.game_file, row.game);
        EXPECT_EQ(s_.update_file, row.update);
        EXPECT_EQ(s_.keys_file, row.keys);
        EXPECT_EQ(s_.firmware_path, row.firmware);
        EXPECT_EQ(s_.dump_folder, row.dump);
        EXPECT_EQ(s_.game_file_found, !row.game.empty());
        EXPECT_EQ(s_.keys_file_found, !row.keys.empty());
        EXPECT_EQ(s_.dump_folder_found, !row.dump.empty());
        // The INSTALL row is second from the end and the list's length may vary, so the index is
        // computed: with 7 rows, -2 stands for row 5.
        int expected_focus = row.focus == -2 ? static_cast<int>(s_.rows.size()) - 2 : row.focus;
        EXPECT_EQ(s_.focused_row, expected_focus);
        if (row.focus == -2) {
            EXPECT_EQ(s_.rows[s_.focused_row].label, "INSTALL");
        }
        // The search's lines are collected, never shown.
        EXPECT_EQ(s_.install_detail, "bootstrap line");
    }
    EXPECT_EQ(calls().at(1), script_call("find_inputs.py") + "\t--json");
}

// The first search prints a usable document but exits with 4, and the exit code decides: the phase
// is Failed. The hint is then the last detail line, here the one set before the search.
TEST_F(Pipeline, SearchThatFailsOrCannotStart) {
    s_.install_detail = "The installer's Python is ready.";
    search_then("out {\"best\": {\"dump\": \"x\"}}\nexit 4\n");
    EXPECT_EQ(s_.install_phase, InstallPhase::Failed);
    EXPECT_EQ(s_.install_error, "Looking for your game files failed.");
    EXPECT_EQ(s_.install_hint, "The installer's Python is ready.");
    EXPECT_EQ(s_.focused_row, 0);
    EXPECT_EQ(s_.rows.at(0).label, "TRY AGAIN");

    // With the bundled interpreter gone, the launcher takes the path in python_path.txt. It names
    // nothing that can start, and the hint shows that path without the line ending it had in the
    // file.
    fs::remove(python_);
    write_file(port_ / "build" / "python_path.txt", "/nowhere/python.exe\r\n");
    start_input_search(s_);
    EXPECT_EQ(s_.install_phase, InstallPhase::Failed);
    EXPECT_EQ(s_.install_error, "The installer's Python could not be started.");
    EXPECT_EQ(s_.install_hint,
              platform::path_to_utf8(platform::utf8_to_path("/nowhere/python.exe")));
}

// A search that floods its output finds nothing and the page asks for the files.
TEST_F(Pipeline, SearchFloodsFindNothing) {
    // The first two floods hold no document, the third follows a complete one, so its dump "x" is
    // still found. In all three cases the search ends as InputsReady and not as Failed.
    const char* const floods[] = {"burst 10485760 100\n", "bigline 10485760\n",
                                  "out {\"best\": {\"dump\": \"x\"}}\nburst 3000000 1000000\n"};
    const char* const dumps[] = {"", "", "x"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(floods[i]);
        search_then(floods[i]);
        EXPECT_EQ(s_.install_phase, InstallPhase::InputsReady);
        EXPECT_EQ(s_.dump_folder, dumps[i]);
        EXPECT_EQ(s_.game_file, "");
    }
}

// [SECTION] The install run

TEST_F(Pipeline, InstallCommandLinesAsTheInterpreterReadsThem) {
    // Each row sets the input fields and gives the arguments expected after the fixed ones. A dump
    // replaces base, update and keys, and only the firmware still goes with it; without a dump,
    // each field that is set adds its option in a fixed order.
    struct Row {
        const char* what;
        std::string game, update, keys, firmware, dump;
        std::string arguments;
    };
    // Because calls are recorded with tabs between arguments, a wrongly split one would show. The
    // name /a" --keys "b.pkg has to stay between two tabs; if its quotes were taken as syntax, a
    // second --keys option would appear.
    const Row rows[] = {
        {"the dump alone, with the firmware", "/g.pkg", "/u.pkg", "/k.keys", "/fw", "/my dump",
         "--dump\t/my dump\t--firmware\t/fw"},
        {"the dump without firmware", "/g.pkg", "", "", "", "/dump", "--dump\t/dump"},
        {"the three files in order", "/g.pkg", "/u.pkg", "/k.keys", "/fw", "",
         "--base\t/g.pkg\t--update\t/u.pkg\t--keys\t/k.keys\t--firmware\t/fw"},
        {"only what is set", "", "/u.pkg", "/k.keys", "", "", "--update\t/u.pkg\t--keys\t/k.keys"},
        {"a quote in a name stays in its argument", "/a\" --keys \"b.pkg", "", "/k", "", "",
         "--base\t/a\" --keys \"b.pkg\t--keys\t/k"},
        {"trailing backslashes", "C:\\games\\", "", "C:\\keys\\\\", "", "",
         "--base\tC:\\games\\\t--keys\tC:\\keys\\\\"},
        {"UTF-8", "/sp\xc3\xa4t/g \xe2\x82\xac.pkg", "", "/k", "", "",
         "--base\t/sp\xc3\xa4t/g \xe2\x82\xac.pkg\t--keys\t/k"},
        {"shell characters", "/a %PATH% ^&!.pkg", "", "/k", "", "/d ^& %x% !y!",
         "--dump\t/d ^& %x% !y!"},
#ifndef _WIN32
        // POSIX names are bytes: none is decoded on its way (U+FFFD, an overlong "..", a cut).
        {"bytes that are not UTF-8", "", "", "", "/fw\xff", "dump\xe9",
         "--dump\tdump\xe9\t--firmware\t/fw\xff"},
        {"an overlong parent", "", "", "", "", "x/\xc0\xae\xc0\xae", "--dump\tx/\xc0\xae\xc0\xae"},
        {"an overlong NUL", "", "", "", "", "n\xc0\x80t", "--dump\tn\xc0\x80t"},
#endif
    };
    // The install may fail here, since only the recorded call is checked. Exit code 1 ends each
    // run at once without a build.
    script("install", "exit 1\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without this the calls of earlier rows would still be in the file, and the comparison
        // below expects exactly one.
        forget_calls();
        s_.game_file = row.game;
        s_.update_file = row.update;
        s_.keys_file = row.keys;
        s_.firmware_path = row.firmware;
        s_.dump_folder = row.dump;
        apply_outcome(s_, start_install_run(s_));
        drive();
        EXPECT_EQ(calls(),
                  std::vector<std::string>{script_call("install.py") +
                                           "\t--no-gui\t--progress-json\t" + row.arguments});
    }
}

// The interpreter lies in the port folder, so the folder's name is in the program's place of
// every step's command line, where the rules know no escapes.
TEST(PipelineFolder, APortFolderWithQuotesAndShellCharactersStartsTheInstaller) {
#ifdef _WIN32
    // Windows allows no double quote in a file name and takes a backslash as a separator, so only
    // the POSIX folder name has these two.
    TestTree tree{"vorrin_ %x% ^&! 100% "};
#else
    TestTree tree{"vorrin_\"q\" a\\ %x% ^&! "};
#endif
    tree.add_fake_python();
    write_file(tree.port / "scripts" / "find_inputs.scenario",
               "out {\"best\": {\"dump\": \"/d\"}}\n");
    LauncherState s;
    s.page = MenuPage::Install;
    start_input_search(s);
    // This test needs a tree with a special name and so can't use the fixture; the loop does what
    // Pipeline::drive() does.
    ASSERT_TRUE(test_support::wait_until([&] {
        apply_outcome(s, step_installer_child(s));
        return !installer_busy(s);
    }));
    // Error and hint are printed on failure, because they say whether the interpreter failed to
    // start or the search itself failed.
    EXPECT_EQ(s.install_phase, InstallPhase::InputsReady) << s.install_error << s.install_hint;
    EXPECT_EQ(s.dump_folder, "/d");
}

// Follows one good run from the start to the home page: plan, step, progress, a plain line, the
// built files and exit code 0. The old error set beforehand must be gone as soon as the run
// starts.
TEST_F(Pipeline, SuccessfulInstallOpensTheHomePage) {
    script("install",
           "out ##vesk {\"ev\":\"plan\",\"steps\":[{\"id\":\"a\",\"title\":\"Unpacking\","
           "\"est_s\":30},{\"id\":\"b\",\"title\":\"Half\",\"est_s\":0.5}]}\n"
           "out ##vesk {\"ev\":\"step\",\"id\":\"a\",\"state\":\"start\"}\n"
           "out ##vesk {\"ev\":\"progress\",\"done\":3,\"total\":4}\n"
           "out   Copying romfs\n" +
               std::string(kInstallOk) + "out ##vesk {\"ev\":\"done\",\"ok\":true}\n");
    s_.dump_folder = "/dump";
    s_.page = MenuPage::Install;
    s_.install_error = "old";
    apply_outcome(s_, start_install_run(s_));
    EXPECT_EQ(s_.install_phase, InstallPhase::Installing);
    EXPECT_EQ(s_.install_error, "");
    EXPECT_EQ(s_.rows.at(0).label, "STOP THE INSTALL");
    drive();
    EXPECT_EQ(s_.install_phase, InstallPhase::Idle);
    EXPECT_EQ(s_.page, MenuPage::Home);
    EXPECT_EQ(s_.focused_row, 0);
    EXPECT_EQ(s_.status_text, "Installed. Press PLAY.");
    EXPECT_TRUE(s_.status_ok);
    ASSERT_EQ(s_.install_steps.size(), 2u);
    // The plan gives step "b" an estimate of 0.5, which is raised to a weight of 1.
    EXPECT_EQ(s_.install_steps[1].weight, 1.0);
    // Step "a" was the only one started, and it stands at index 0 of the plan. The progress
    // event's done value of 3 is kept for it.
    EXPECT_EQ(s_.current_step, 0);
    EXPECT_EQ(s_.step_done, 3);
    // The line was written with two leading blanks, which are dropped. The done event after it is
    // no plain line and so doesn't replace the detail.
    EXPECT_EQ(s_.install_detail, "Copying romfs");
    EXPECT_EQ(s_.auto_exit_code, 1);  // only unattended runs set it
    EXPECT_FALSE(s_.quit_requested);
}

// Each row is an install that must end as Failed, with the error and hint the user gets to see.
// When no message was given the general sentence stands in, and when no hint was given the last
// plain line does.
TEST_F(Pipeline, FailedInstallsSayWhy) {
    struct Row {
        const char* what;
        std::string scenario;
        std::string error, hint;
    };
    const std::string plain = "out Copying romfs\n";
    // The latest error event wins, even an empty one: in the second row it wipes "First" and "h1",
    // so both fallbacks apply. A failed step supplies the message only if no error event did. In
    // the malformed row the bare marker, with no document behind it, ends up as the detail and so
    // as the hint, while the broken documents after it leave no trace.
    const Row rows[] = {
        {"the second error replaces the first; a later failed step does not",
         plain +
             "out ##vesk {\"ev\":\"error\",\"msg\":\"First\",\"hint\":\"h1\"}\n"
             "out ##vesk {\"ev\":\"error\",\"msg\":\"The keys do not fit.\",\"hint\":\"Choose "
             "prod.keys again.\"}\n"
             "out ##vesk {\"ev\":\"step\",\"id\":\"nowhere\",\"state\":\"fail\",\"msg\":\"late\"}\n"
             "exit 1\n",
         "The keys do not fit.", "Choose prod.keys again."},
        {"an empty second error, then done not ok without msg",
         plain +
             "out ##vesk {\"ev\":\"error\",\"msg\":\"First\",\"hint\":\"h1\"}\n"
             "out ##vesk {\"ev\":\"error\"}\nout ##vesk {\"ev\":\"done\",\"ok\":false}\nexit 1\n",
         "The install stopped with an error.", "Copying romfs"},
        {"a failed step's message without a hint",
         plain + "out ##vesk {\"ev\":\"step\",\"id\":\"x\",\"state\":\"fail\",\"msg\":\"Bad "
                 "dump.\"}\nexit 1\n",
         "Bad dump.", "Copying romfs"},
        {"exit 0 without the build", plain + "out ##vesk {\"ev\":\"done\",\"ok\":true}\n",
         "The install stopped with an error.", "Copying romfs"},
        {"the build without exit 0", plain + kInstallOk + "exit 3\n",
         "The install stopped with an error.", "Copying romfs"},
        {"cut, empty and malformed progress lines are no event",
         plain + "raw \\x00\\xff\\n\nout ##vesk {\"ev\":\"error\",\"msg\":\"cut\nout ##vesk \n"
                 "out ##vesk\nout ##vesk [1,2]\nout ##vesk {\"ev\":7,\"msg\":\"x\"}\nout ##vesk "
                 "{\"ev\":\"error\"\"msg\":\"y\"}\nexit 1\n",
         "The install stopped with an error.", "##vesk"},
        {"a crashed interpreter",
         "err Traceback (most recent call last):\nerr   boom\nexit 0xC0000005\n",
         "The install stopped with an error.", "boom"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        script("install", row.scenario);
        // The row with the build but exit code 3 creates this file. Removing it lets every row
        // start without a finished build.
        fs::remove(port_ / "build" / "work" / "vorrin_native.exe");
        s_.dump_folder = "/dump";
        s_.page = MenuPage::Install;
        apply_outcome(s_, start_install_run(s_));
        drive();
        EXPECT_EQ(s_.install_phase, InstallPhase::Failed);
        EXPECT_EQ(s_.install_error, row.error);
        EXPECT_EQ(s_.install_hint, row.hint);
        EXPECT_EQ(s_.page, MenuPage::Install);
        EXPECT_EQ(s_.rows.at(0).label, "TRY AGAIN");
    }
}

// The frame takes the child's lines within its time: with no time at all, one line a frame. The
// child's end is acted upon only once every line it wrote has been handled.
TEST_F(Pipeline, LinesAreTakenWithinTheFramesTime) {
    // Fifty step events and one error event make 51 lines, each step with an id of its own so that
    // the list grows by one for each line handled.
    std::string lines;
    for (int i = 0; i < 50; ++i)
        lines += "out ##vesk {\"ev\":\"step\",\"id\":\"s" + std::to_string(i) +
                 "\",\"state\":\"start\"}\n";
    script("install", lines + "out ##vesk {\"ev\":\"error\",\"msg\":\"last words\"}\nexit 1\n");
    s_.dump_folder = "/dump";
    apply_outcome(s_, start_install_run(s_));
    // Waiting for the child to end first means that its exit is already known while its lines
    // still wait, which is the order of events this test is about.
    ASSERT_TRUE(test_support::wait_until([&] { return s_.installer_child.ended(); }));
    size_t frames = 0;
    size_t steps_seen = 0;
    while (installer_busy(s_)) {
        // Bounds the loop, so that a step which never finishes fails the test and doesn't hang it.
        ASSERT_LT(frames, 1000u);
        // The second argument is the time the frame may spend; with 0 the call still handles one
        // line, so the run always moves on.
        apply_outcome(s_, step_installer_child(s_, 0));
        ++frames;
        // At most one line more each frame, and no end before the last line.
        EXPECT_LE(s_.install_steps.size(), steps_seen + 1);
        steps_seen = s_.install_steps.size();
        if (installer_lines_waiting(s_)) {
            // The child is long gone here, yet the phase may not change while lines wait.
            // Otherwise the error on the last line would come too late to be shown.
            EXPECT_EQ(s_.install_phase, InstallPhase::Installing);
        }
    }
    // 51 lines at one a frame need at least 51 frames; the end may take one more.
    EXPECT_GE(frames, 51u);
    EXPECT_EQ(s_.install_steps.size(), 50u);
    EXPECT_EQ(s_.install_phase, InstallPhase::Failed);
    EXPECT_EQ(s_.install_error, "last words");
}

// What the step list's bounds drop is said in the install log, once a run.
TEST_F(Pipeline, StepBoundsAreNotedInTheLog) {
    // Both ids begin with the same 500 characters and differ only in a final x. Cut to 128 bytes
    // they are equal, so the second event finds the first one's step and the list keeps one entry.
    const std::string long_id(500, 'i');
    script("install", "out ##vesk {\"ev\":\"step\",\"id\":\"" + long_id +
                          "\",\"state\":\"start\"}\nout ##vesk {\"ev\":\"step\",\"id\":\"" +
                          long_id + "x\",\"state\":\"start\"}\nexit 1\n");
    s_.dump_folder = "/dump";
    apply_outcome(s_, start_install_run(s_));
    drive();
    EXPECT_EQ(s_.install_steps.size(), 1u);
    std::string log = platform::read_file(install_log_path()).value_or("");
    size_t at = log.find("The launcher keeps 128 bytes of a step's id or title");
    EXPECT_NE(at, std::string::npos) << log.substr(0, 300);
    // Searching on from just behind the first note shows that the second overlong id did not add
    // another.
    EXPECT_EQ(log.find("The launcher keeps 128", at + 1), std::string::npos);
}

// Checks that sheer size loses nothing that counts: a plan of 100000 steps on a single line, then
// an error message and a plain line of 1 MiB each.
TEST_F(Pipeline, HugeLinesAndPlans) {
    std::string plan = "out ##vesk {\"ev\":\"plan\",\"steps\":[";
    for (int i = 0; i < 100000; ++i) {
        if (i) plan += ',';
        plan += "{\"id\":\"s" + std::to_string(i) + "\",\"title\":\"Step\",\"est_s\":2}";
    }
    plan += "]}\n";
    std::string long_plain = "out " + std::string(1 << 20, 'y') + "\n";
    std::string long_progress =
        "out ##vesk {\"ev\":\"error\",\"msg\":\"" + std::string(1 << 20, 'm') + "\"}\n";
    // The step event names the last id of the plan, s99999, which has to be found at index 99999.
    // The long plain line comes last, so it is the detail that serves as the hint, the error
    // having none.
    script("install", plan +
                          "out ##vesk {\"ev\":\"step\",\"id\":\"s99999\",\"state\":\"start\"}\n" +
                          long_progress + long_plain + "exit 1\n");
    s_.dump_folder = "/dump";
    apply_outcome(s_, start_install_run(s_));
    drive();
    EXPECT_EQ(s_.install_phase, InstallPhase::Failed);
    EXPECT_EQ(s_.install_steps.size(), 100000u);
    EXPECT_EQ(s_.current_step, 99999);
    // The cut text keeps kMaxDetailBytes bytes and gets three dots on top, so it is three bytes
    // longer than the bound.
    EXPECT_EQ(s_.install_error, std::string(kMaxDetailBytes, 'm') + "...");
    // A plain line that long is cut for the one line the user sees.
    EXPECT_EQ(s_.install_hint, std::string(kMaxDetailBytes, 'y') + "...");
}

// The euro sign takes three bytes in UTF-8 and so do the three dots, so a length that is no
// multiple of 3 would betray a split character. If the bound were 200, 66 signs (198 bytes) would
// fit and the detail would have 201 bytes.
TEST_F(Pipeline, DetailIsCutBetweenCharacters) {
    std::string euros;
    while (euros.size() < kMaxDetailBytes + 10)
        euros += "\xe2\x82\xac";
    // The phase is set by hand, as the line handler chooses its rule by it and needs no running
    // child. The tab and the blank before the text must not count towards the detail.
    s_.install_phase = InstallPhase::Installing;
    on_install_output_line(s_, "\t " + euros);
    ASSERT_EQ(s_.install_detail.size() % 3, 0u);
    EXPECT_EQ(s_.install_detail.substr(s_.install_detail.size() - 3), "...");
    EXPECT_EQ(s_.install_detail.substr(0, s_.install_detail.size() - 3),
              euros.substr(0, s_.install_detail.size() - 3));
    std::string cut = s_.install_detail;
    on_install_output_line(s_, " \t ");
    EXPECT_EQ(s_.install_detail, cut);  // a blank line changes nothing
}

// The same line means different things in different phases. Only while installing is the marker,
// followed by a blank, read as an event; while the runtime is prepared it is plain text. Lines of
// the search go to discovery_output and leave the detail alone.
TEST_F(Pipeline, LineRulesByPhase) {
    struct Row {
        InstallPhase phase;
        const char* line;
        const char* detail;
        size_t steps;
    };
    const char* plan = "##vesk {\"ev\":\"plan\",\"steps\":[{\"id\":\"a\"}]}";
    const Row rows[] = {
        {InstallPhase::Installing, plan, "before", 1},
        {InstallPhase::PreparingRuntime, plan, plan, 0},
        {InstallPhase::Installing, "##vesk{\"ev\":\"plan\",\"steps\":[{\"id\":\"a\"}]}",
         "##vesk{\"ev\":\"plan\",\"steps\":[{\"id\":\"a\"}]}", 0},
        {InstallPhase::Installing, "  \t", "before", 0},
        {InstallPhase::Installing, "", "before", 0},
        {InstallPhase::FindingInputs, "found something", "before", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // All four fields are set anew for each row, because the handler adds to the collected
        // output and the step list, and a leftover would spoil the next comparison.
        s_.install_phase = row.phase;
        s_.install_detail = "before";
        s_.install_steps.clear();
        s_.discovery_output.clear();
        on_install_output_line(s_, row.line);
        EXPECT_EQ(s_.install_detail, row.detail);
        EXPECT_EQ(s_.install_steps.size(), row.steps);
        // Each collected line gets its line feed back, which keeps a document printed over several
        // lines readable as one text.
        EXPECT_EQ(s_.discovery_output,
                  row.phase == InstallPhase::FindingInputs ? std::string(row.line) + "\n" : "");
    }
}

// The test never creates the file the scenario waits for, so the child is still running when the
// stop comes and can't have ended by itself.
TEST_F(Pipeline, StopEndsTheRunAndGoesHome) {
    script("install", "out ##vesk {\"ev\":\"plan\",\"steps\":[]}\nwait-file never\n");
    s_.dump_folder = "/dump";
    s_.page = MenuPage::Install;
    apply_outcome(s_, start_install_run(s_));
    ASSERT_TRUE(s_.installer_child.running());
    apply_outcome(s_, stop_install_run(s_));
    EXPECT_FALSE(s_.installer_child.running());
    EXPECT_EQ(s_.install_phase, InstallPhase::Idle);
    EXPECT_EQ(s_.page, MenuPage::Home);
    EXPECT_EQ(s_.status_text, "The install stopped. Press PLAY to go on where it was.");
    // A frame that follows the stop must not take the ended child for a failed install; the phase
    // stays Idle.
    apply_outcome(s_, step_installer_child(s_));  // nothing left to end
    EXPECT_EQ(s_.install_phase, InstallPhase::Idle);
}

// The install run takes the same way as the search when its interpreter is missing: it fails at
// the start, with the path from python_path.txt as the hint.
TEST_F(Pipeline, InterpreterThatCannotStart) {
    fs::remove(python_);
    write_file(port_ / "build" / "python_path.txt", "/nowhere/python3\r\n");
    s_.dump_folder = "/dump";
    apply_outcome(s_, start_install_run(s_));
    EXPECT_EQ(s_.install_phase, InstallPhase::Failed);
    EXPECT_EQ(s_.install_error, "The installer's Python could not be started.");
    EXPECT_EQ(s_.install_hint, platform::path_to_utf8(platform::utf8_to_path("/nowhere/python3")));
}

// [SECTION] The whole pipeline

TEST_F(Pipeline, PipelineWithAWorkingInterpreterGoesStraightToTheSearch) {
    // Taken out of the test's own environment first, so the value 1 that the child prints below
    // can only have been set by the launcher.
    platform::unset_env("PYTHONUTF8");
    script("find_inputs", "out {\"best\": {\"dump\": \"/d\"}}\nenv PYTHONUTF8\n");
    // Leftovers of an earlier visit, an error, a close request and a status text, which starting
    // the pipeline has to clear.
    s_.install_error = "old";
    s_.install_hint = "old hint";
    s_.close_requested = true;
    s_.status_text = "something";
    apply_outcome(s_, start_install_pipeline(s_));
    EXPECT_EQ(s_.page, MenuPage::Install);
    // The interpreter passes its check, so the pipeline is in the search phase at once and no
    // runtime is prepared.
    EXPECT_EQ(s_.install_phase, InstallPhase::FindingInputs);
    EXPECT_EQ(s_.install_error, "");
    EXPECT_EQ(s_.install_hint, "");
    EXPECT_FALSE(s_.close_requested);
    EXPECT_EQ(s_.status_text, "");
    EXPECT_EQ(s_.rows.at(0).label, "GETTING READY");
    drive();
    EXPECT_EQ(s_.install_phase, InstallPhase::InputsReady);
    EXPECT_EQ(s_.dump_folder, "/d");
    EXPECT_EQ(s_.discovery_output, "{\"best\": {\"dump\": \"/d\"}}\nenv PYTHONUTF8=1\n");
    // The import check comes first and decides whether the interpreter can be used; only then is
    // the search script called.
    EXPECT_EQ(calls(),
              (std::vector<std::string>{kImportCall, script_call("find_inputs.py") + "\t--json"}));
}

// Exit code 0 is not enough to go on: the interpreter must also be there afterwards. The third row
// has the code but not the file and ends as Failed, like the row with code 1.
TEST_F(Pipeline, EndOfTheRuntimeStep) {
    script("find_inputs", "out {}\n");
    struct Row {
        const char* what;
        uint32_t code;
        bool interpreter;
        InstallPhase phase;
    };
    const Row rows[] = {
        {"ready", 0, true, InstallPhase::FindingInputs},
        {"failed", 1, true, InstallPhase::Failed},
        {"ended 0 without an interpreter", 0, false, InstallPhase::Failed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Nothing puts the interpreter back, so a row without one has to stay last.
        if (!row.interpreter) fs::remove(python_);
        s_.install_phase = InstallPhase::PreparingRuntime;
        s_.install_detail = "The download of x.zip failed (0x800c0005): is this PC online?";
        // The exit handler is called directly with the row's code, standing in for a runtime step
        // that has just ended.
        apply_outcome(s_, on_installer_exit(s_, row.code));
        EXPECT_EQ(s_.install_phase, row.phase);
        if (row.phase == InstallPhase::Failed) {
            EXPECT_EQ(s_.install_error,
                      "The installer could not set up its Python (it needs the internet the first "
                      "time).");
            EXPECT_EQ(s_.install_hint, s_.install_detail);
        }
        // The first row has really started a search; it must end before the next row sets the
        // phase again.
        drive();
    }
}

// [SECTION] Unattended runs

TEST_F(Pipeline, UnattendedRunUsesTheGivenFolderAndPrintsTheOutcome) {
    // The search reports a dump of its own, /found, as well as base and keys. The call at the end
    // shows that the given folder wins over all of them, while the firmware is still taken from
    // the search.
    script("find_inputs",
           "out {\"best\": {\"base\": \"/g.pkg\", \"prod_keys\": \"/k\", \"firmware\": \"/fw\", "
           "\"dump\": \"/found\"}}\n");
    script("install",
           "out Working\nout ##vesk {\"ev\":\"step\",\"id\":\"a\",\"state\":"
           "\"start\"}\n" +
               std::string(kInstallOk));
    // A folder in this field is what makes the run unattended: the install follows the search with
    // nobody pressing INSTALL.
    s_.auto_install_dump = "/given dump";
    test_support::capture_stdout();
    apply_outcome(s_, start_install_pipeline(s_));
    drive();
    std::string out = test_support::captured_stdout();
    // The install's lines are echoed, progress events included, then one line gives the result.
    // The search's output is not printed.
    EXPECT_EQ(out,
              "Working\n##vesk {\"ev\":\"step\",\"id\":\"a\",\"state\":\"start\"}\nINSTALLED\n");
    EXPECT_EQ(s_.auto_exit_code, 0);
    EXPECT_TRUE(s_.quit_requested);
    EXPECT_EQ(calls().back(),
              script_call("install.py") +
                  "\t--no-gui\t--progress-json\t--dump\t/given dump\t--firmware\t/fw");
}

// An unattended run that fails must end with a single FAILED line holding error and hint, exit
// code 1 and a request to quit, whichever step failed.
TEST_F(Pipeline, UnattendedFailuresPrintOneLine) {
    struct Row {
        const char* what;
        std::string search, install;
        std::string out;
    };
    // The blank between error and hint is printed even when the hint is empty, as in the first
    // row. In the row with control characters the echoed event keeps its JSON escapes, which are
    // plain text; the decoded message shows them as \x1b or \x0d\x0a, so it stays on one line. The
    // bytes \xc2\x9b, a control character in UTF-8, are written out as well.
    const Row rows[] = {
        {"the search fails", "out not echoed\nexit 2\n", "",
         "FAILED: Looking for your game files failed. \n"},
        {"the install fails", "out {}\n",
         "out Copying\nout ##vesk {\"ev\":\"error\",\"msg\":\"No room.\",\"hint\":\"Free 20 "
         "GB.\"}\nexit 1\n",
         "Copying\n##vesk {\"ev\":\"error\",\"msg\":\"No room.\",\"hint\":\"Free 20 GB.\"}\n"
         "FAILED: No room. Free 20 GB.\n"},
        {"exit 0 without the build", "out {}\n", "out Done\n",
         "Done\nFAILED: The install stopped with an error. Done\n"},
        // A script's words never act on the terminal nor end the FAILED line early: an
        // INSTALLED after it would read as success beside the exit code 1.
        {"hostile error and hint", "out {}\n",
         "out ##vesk {\"ev\":\"error\",\"msg\":\"Disk \\u001b]52;c;SGk=\\u0007 full\\r\\nINSTALLED"
         "\",\"hint\":\"\\u001b[2J\\u0000x\"}\nexit 1\n",
         "##vesk {\"ev\":\"error\",\"msg\":\"Disk \\u001b]52;c;SGk=\\u0007 full\\r\\nINSTALLED\","
         "\"hint\":\"\\u001b[2J\\u0000x\"}\n"
         "FAILED: Disk \\x1b]52;c;SGk=\\x07 full\\x0d\\x0aINSTALLED \\x1b[2J\\x00x\n"},
        {"hostile plain lines", "out {}\n",
         "raw \\x1b[31mred\\x1b[0m\\n\\x9b2J \\xc2\\x9b \\rback\\n\nexit 1\n",
         "\\x1b[31mred\\x1b[0m\n\\x9b2J \\xc2\\x9b \\x0dback\n"
         "FAILED: The install stopped with an error. \\x9b2J \\xc2\\x9b \\x0dback\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        script("find_inputs", row.search);
        script("install", row.install);
        s_.auto_install_dump = "/dump";
        // Set to the values of a success that has not quit, so each row shows that the failure
        // itself changed both.
        s_.auto_exit_code = 0;
        s_.quit_requested = false;
        // Capturing begins before the pipeline starts, so nothing printed by its first steps is
        // missed.
        test_support::capture_stdout();
        apply_outcome(s_, start_install_pipeline(s_));
        drive();
        EXPECT_EQ(test_support::captured_stdout(), row.out);
        EXPECT_EQ(s_.auto_exit_code, 1);
        EXPECT_TRUE(s_.quit_requested);
        EXPECT_EQ(s_.install_phase, InstallPhase::Failed);
    }
}

}  // namespace
