/*
 * Plays the launcher's whole round on a temporary installation: PLAY, a running game, its end and
 * what the window then shows. launch_game and on_game_exit each return an outcome, and
 * apply_outcome carries it out on the state, so the tests call them in pairs as the frame loop
 * does. A fake game follows the script in a control file and records its arguments and
 * environment. Other tests cover the ways PLAY can end without a game, such as a failed copy, an
 * unfinished install or missing game data. The last ones check the session length and verdicts
 * from unusual logs.
 */
#include "game/launch.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "base/paths.h"
#include "base/state.h"
#include "game/exit_verdict.h"
#include "menu/dialogs.h"
#include "menu/outcome.h"
#include "menu/status_block.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "support/temp_tree.h"
#include "support/test_tree.h"

namespace {

namespace fs = std::filesystem;

// 5 January 2026, 21:30:07 UTC.
constexpr int64_t kStampMoment = 1767648607;

std::string read_text(const fs::path& p) {
    return platform::read_file(p).value_or("<missing>");
}

// Asks SDL for the window's real state, not the launcher's idea of it.
bool hidden(SDL_Window* w) {
    return (SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN) != 0;
}

// An installation whose work folder and game folder both have spaces in their paths, the fake
// game built as vorrin_native.exe, and a real (dummy-driver) window.
class Launch : public testing::Test {
  protected:
    void SetUp() override {
        // The hint must come before SDL_Init, which picks the driver; the dummy one needs no
        // screen.
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));
        window_ = SDL_CreateWindow("test", 64, 64, 0);
        ASSERT_NE(window_, nullptr);
        fs::copy_file(platform::utf8_to_path(FAKE_GAME_EXE), paths().native_exe);
        std::ofstream(work_ / "vorrin_game.dll") << "dll";
        folder_ = root_ / "my game dump";
        fs::create_directories(folder_ / "exefs");
        fs::create_directories(folder_ / "romfs");
        std::ofstream(folder_ / "exefs" / "main.elf") << "ELF";
        control_ = root_ / "control.txt";
        platform::set_env("FAKE_GAME_CONTROL", platform::path_to_utf8(control_));
        // A value set in the developer's own shell would be passed on and hide the default of 300.
        platform::unset_env("VESK_HITCH");
        // A fixed time and a zero offset from UTC make the names of the log and the recording
        // known in advance.
        platform::set_clock_for_tests(kStampMoment, 0);

        state_ = std::make_unique<LauncherState>();
        state_->window = window_;
        state_->game_folder = folder_;
        // The end of a run reads the game folder again from launcher.ini.
        state_->launcher_ini.lines = {"game = " + utf8(folder_)};
    }
    // A game still running is waited for first, because it may hold its program and log open while
    // the folder is removed. The state goes before the window it points to, and the clock and the
    // variables are put back since they belong to the whole process.
    void TearDown() override {
        if (state_ && state_->game_process.running()) wait_for_end();
        state_.reset();
        platform::set_clock_for_tests(std::nullopt, std::nullopt);
        platform::unset_env("FAKE_GAME_CONTROL");
        platform::unset_env("VESK_HITCH");
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    // Polls as the frame loop does, for at most 30 s.
    bool wait_for_end() {
        return test_support::wait_until([&] {
            // Polls only while the record says running: the call that sees the exit also ends that
            // state, so the end is handled once.
            if (state_->game_process.running()) apply_outcome(*state_, on_game_exit(*state_));
            return !state_->game_process.running();
        });
    }

    fs::path logs() const { return root_ / "port" / "build" / "logs"; }
    // Gives the text from the key to the end of its line. The key includes its separator, so "args
    // " does not match the line of "arg 0 ". A missing key gives a marker that names it, which is
    // clearer in a failure than an empty value.
    std::string line_of(const std::string& run, const std::string& key) {
        size_t at = run.find(key);
        if (at == std::string::npos) return "<no " + key + ">";
        return run.substr(at + key.size(), run.find('\n', at) - at - key.size());
    }
    std::string utf8(const fs::path& p) { return platform::path_to_utf8(p); }

    SDL_Window* window_ = nullptr;
    // tree_ stands before root_ and work_, which are copied from it, and before state_, so the
    // folders outlive the launcher's state.
    TestTree tree_{"vorrin launch "};
    fs::path root_ = tree_.root, work_ = tree_.work, folder_, control_;
    std::unique_ptr<LauncherState> state_;
};

TEST_F(Launch, RunsTheCopyWithItsEnvironmentAndLogThenShowsTheWindow) {
    std::ofstream(control_) << "check\nout hello from the game\nerr and its errors\nexit 0\n";
    std::ofstream(logs() / "play_20260105_213007.log");  // no folder yet: nothing written
    // Leftovers of an earlier run: the start has to clear the code, and the verdict must be empty
    // at the end.
    state_->last_exit_code = 7;
    state_->exit_verdict = "old";
    apply_outcome(*state_, launch_game(*state_));
    ASSERT_TRUE(state_->game_process.running()) << state_->launch_error;
    EXPECT_EQ(state_->launch_error, "");
    EXPECT_EQ(state_->last_exit_code, 0u);
    // While the game runs the window is hidden, but its content already says so.
    EXPECT_TRUE(hidden(window_));
    EXPECT_EQ(status_block_content(*state_, 0).headline, "Vorrin is running...");
    ASSERT_FALSE(state_->rows.empty());
    EXPECT_EQ(state_->rows[0].value, "Running");
    // The game runs from a copy, so vorrin_native.exe itself is not held open and can be replaced
    // by a new build.
    EXPECT_EQ(read_text(paths().play_exe), read_text(paths().native_exe));

    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(state_->last_exit_code, 0u);
    EXPECT_EQ(state_->exit_verdict, "");
    EXPECT_EQ(state_->last_session_minutes, 0);
    EXPECT_FALSE(state_->quit_requested);
    // Outside play mode the launcher comes back after a clean exit and does not ask to quit.
    EXPECT_FALSE(hidden(window_));

    const fs::path log = logs() / "play_20260105_213007.log";
    EXPECT_EQ(state_->game_log_path, log);
    // The first line comes from the script's "check" command, the other two from its "out" and
    // "err".
    EXPECT_EQ(read_text(log), "environment as agreed\nhello from the game\nand its errors\n");

    std::string run = read_text(work_ / "fake_game_run.txt");
    EXPECT_EQ(line_of(run, "args "), "2") << run;
    // The program and the folder are compared as files, since their spelling may differ, while the
    // path of main.elf must arrive letter for letter.
    EXPECT_TRUE(fs::equivalent(platform::utf8_to_path(line_of(run, "arg 0 ")), paths().play_exe))
        << run;
    EXPECT_EQ(line_of(run, "arg 1 "), utf8(folder_ / "exefs" / "main.elf"));
    EXPECT_TRUE(fs::equivalent(platform::utf8_to_path(line_of(run, "cwd ")), work_)) << run;
    EXPECT_EQ(line_of(run, "VESK_ROMFS="), utf8(join_path(folder_, "romfs")));
    EXPECT_EQ(line_of(run, "VESK_ERROR_DIALOG="), "0");
    EXPECT_EQ(line_of(run, "VESK_OS_CONSOLE_CORES="), "1");
    EXPECT_EQ(line_of(run, "VESK_KEYBOARD_PLAYER="), "1");
    EXPECT_EQ(line_of(run, "VESK_SHOW="), "1");
    EXPECT_EQ(line_of(run, "VESK_HITCH="), "300");
    // The recording has the same time stamp as the log, so the two files of one run can be
    // matched.
    EXPECT_EQ(line_of(run, "VESK_REC="), utf8(join_path(logs(), "play_20260105_213007.rec")));
    EXPECT_EQ(line_of(run, "VESK_REPORT_DIR="), utf8(logs()));
}

TEST_F(Launch, AUserHitchValueIsKeptAndASecondPlayDoesNothing) {
    // The empty value too is the user's: only an absent variable gets "300".
    for (const char* value : {"17", ""}) {
        SCOPED_TRACE(std::string("VESK_HITCH=") + value);
        platform::set_env("VESK_HITCH", value);
        // The 400 ms keep the first game alive while PLAY is pressed again.
        std::ofstream(control_) << "sleep 400\nexit 0\n";
        apply_outcome(*state_, launch_game(*state_));
        ASSERT_TRUE(state_->game_process.running()) << state_->launch_error;
        const uint32_t first_id = state_->game_process.process_id();
        // A mark that shows how early the second call returns: a start that went on would clear
        // the error text, and the process number would change.
        state_->launch_error = "kept";
        apply_outcome(*state_, launch_game(*state_));
        EXPECT_EQ(state_->game_process.process_id(), first_id);
        EXPECT_EQ(state_->launch_error, "kept");
        ASSERT_TRUE(wait_for_end());
        const std::string run = read_text(work_ / "fake_game_run.txt");
        EXPECT_EQ(line_of(run, "VESK_HITCH="), value) << run;
        // Takes the mark away before the next value is tried.
        state_->launch_error.clear();
    }
}

// In play mode the launcher was opened just to start the game. A clean exit therefore quits with
// the window still hidden, while an error leaves play mode and shows the window with the reason.
TEST_F(Launch, PlayModeEndsCleanlyOrShowsTheVerdict) {
    struct Row {
        // The row's script also decides the texts: headline and subline stay null where the
        // launcher quits, and the loop moves on before it would compare them.
        const char* script;
        bool quits;
        uint32_t code;
        const char* headline;
        const char* subline;
    };
    const Row rows[] = {
        {"exit 0\n", true, 0, nullptr, nullptr},
        {"out HOST EXCEPTION at (nvoglv64.dll + 0x10)\nexit 4\n", false, 4,
         "The game closed with an error (0x00000004).",
         "The graphics driver crashed (nvoglv64.dll): please update it."},
        {"out x: cannot open romfs\nexit 1\n", false, 1,
         "The game closed with an error (0x00000001).",
         "A game file could not be read (log: see MORE)."},
    };
    int64_t moment = kStampMoment;
    for (const Row& row : rows) {
        // The script names the failing row, as the three runs share the checks below.
        SCOPED_TRACE(row.script);
        // A log of its own per run: under Wine the last game's log can stay open a moment.
        platform::set_clock_for_tests(++moment, 0);
        std::ofstream(control_, std::ios::trunc) << row.script;
        // The last run may have changed all three: a clean exit asks to quit and leaves the window
        // hidden, an error ends play mode. They are set again so each row starts alike.
        state_->play_mode = true;
        state_->quit_requested = false;
        SDL_ShowWindow(window_);
        apply_outcome(*state_, launch_game(*state_));
        ASSERT_TRUE(state_->game_process.running()) << state_->launch_error;
        ASSERT_TRUE(wait_for_end());
        EXPECT_EQ(state_->last_exit_code, row.code);
        EXPECT_EQ(state_->quit_requested, row.quits);
        // Play mode survives a clean exit and is dropped after an error.
        EXPECT_EQ(state_->play_mode, row.quits);
        EXPECT_EQ(hidden(window_), row.quits);
        if (row.quits) continue;
        StatusBlockContent c = status_block_content(*state_, 0);
        EXPECT_EQ(c.headline, row.headline);
        EXPECT_EQ(c.subline, row.subline);
        EXPECT_EQ(c.icon, StatusIcon::Cross);
    }
}

// Covers the step between a good copy and a running game. The window must not stay hidden, since
// no game exit would come to bring it back.
TEST_F(Launch, AFailedStartLeavesTheWindowAndGivesTheSystemError) {
    // Not a program: the copy works, the start does not.
    std::ofstream(paths().native_exe, std::ios::trunc) << "not a program";
    apply_outcome(*state_, launch_game(*state_));
    EXPECT_FALSE(state_->game_process.running());
    EXPECT_EQ(state_->game_process.process_id(), 0u);
    // Each build names its own system's error: an errno is no Windows error.
#ifdef _WIN32
    const std::regex expected("Windows error [1-9][0-9]*");
#else
    // The first digit may not be 0, so an error that was lost on the way and reads as "system
    // error 0" fails the test.
    const std::regex expected("system error [1-9][0-9]* \\(.+\\)");
#endif
    EXPECT_TRUE(std::regex_match(state_->launch_error, expected)) << state_->launch_error;
    EXPECT_FALSE(hidden(window_));
    EXPECT_EQ(status_block_content(*state_, 0).headline,
              "The game did not start: " + state_->launch_error + ".");
    // The text in the copy proves that it was the start that failed, not the copying before it.
    EXPECT_EQ(read_text(paths().play_exe), "not a program");
}

TEST_F(Launch, ACopyThatFailsFallsBackToTheExistingProgramOrStops) {
    // A game still running from vorrin_play.exe (another launcher's) holds the file: the copy
    // over it fails, and the next start uses the file that is there.
    std::ofstream(control_) << "sleep 3000\nexit 0\n";
    apply_outcome(*state_, launch_game(*state_));
    ASSERT_TRUE(state_->game_process.running()) << state_->launch_error;
    // Plays the part of another launcher: a state of its own with the same game folder and no
    // window.
    LauncherState second;
    second.game_folder = folder_;
    second.launcher_ini.lines = state_->launcher_ini.lines;
    const std::string old_program = read_text(paths().play_exe);
    // Makes the two programs differ. Had the copy gone through, the comparison with old_program
    // below would notice it.
    std::ofstream(paths().native_exe, std::ios::app) << "a newer build";
    fs::path control2 = root_ / "control 2.txt";
    std::ofstream(control2) << "exit 0\n";
    // The first game received its environment when it started, so this changes the script for the
    // second game alone.
    platform::set_env("FAKE_GAME_CONTROL", utf8(control2));
    apply_outcome(second, launch_game(second));
    EXPECT_TRUE(second.game_process.running()) << second.launch_error;
    EXPECT_EQ(second.launch_error, "");
    EXPECT_EQ(read_text(paths().play_exe), old_program);
    // wait_for_end watches state_ only, so the second launcher needs a loop of its own, with the
    // same limit of 30 s.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         second.game_process.running() && std::chrono::steady_clock::now() < until;)
        apply_outcome(second, on_game_exit(second));
    // The first game has to end before its program can be removed.
    ASSERT_TRUE(wait_for_end());

    // No copy and nothing to fall back on.
    fs::remove(paths().play_exe);
    // A folder with something in it stands where the program should be: the copy cannot replace
    // it, and it cannot be started either.
    fs::create_directories(paths().play_exe / "a folder in the way");
    apply_outcome(*state_, launch_game(*state_));
    EXPECT_FALSE(state_->game_process.running());
    EXPECT_EQ(state_->launch_error, "could not copy the game's exe");
    EXPECT_EQ(status_block_content(*state_, 0).headline,
              "The game did not start: could not copy the game's exe.");
}

// Without vorrin_game.dll the build is incomplete, although the program itself is there.
TEST_F(Launch, NothingStartsWithoutABuild) {
    fs::remove(work_ / "vorrin_game.dll");
    state_->launch_error = "old";
    // No installer scripts and a build without a release address: nothing opens, no error.
    apply_outcome(*state_, launch_game(*state_));
    EXPECT_FALSE(state_->game_process.running());
    // The old error must go even when nothing is started, or the window would show it as the
    // result of this attempt.
    EXPECT_EQ(state_->launch_error, "");
    EXPECT_FALSE(fs::exists(paths().play_exe));
    EXPECT_FALSE(hidden(window_));
}

// The build step of a first install was stopped: the game's files are there, but the
// installer's record says the install is unfinished, so PLAY goes on with the install instead
// of starting a half-built game.
TEST_F(Launch, AnUnfinishedInstallGoesOnInsteadOfPlaying) {
    // This file in the build folder is the record of the unfinished install; the game's files are
    // left complete, so it alone changes what PLAY does.
    std::ofstream(paths().build_dir / "state.json") << "{}";
    const fs::path scripts = paths().port_dir / "scripts";
    fs::create_directories(scripts);
    fs::create_directories(paths().port_dir / "deps" / "python");
    // A fake interpreter takes Python's place and follows the scenario file next to the script.
    fs::copy_file(FAKE_PYTHON_EXE, paths().port_dir / "deps" / "python" / "python.exe",
                  fs::copy_options::overwrite_existing);
    for (const char* name : {"install.py", "find_inputs.py"})
        std::ofstream(scripts / name) << "# stand-in\n";
    // A minute of sleep keeps the search from ending before the phase is checked.
    std::ofstream(scripts / "find_inputs.scenario") << "sleep 60000\n";
    apply_outcome(*state_, launch_game(*state_));
    EXPECT_FALSE(state_->game_process.running());
    EXPECT_FALSE(fs::exists(paths().play_exe));
    EXPECT_EQ(state_->page, MenuPage::Install);
    EXPECT_EQ(state_->install_phase, InstallPhase::FindingInputs) << state_->install_error;
    // Ends the sleeping child and gives back the install lock, so neither is left when the folders
    // are removed.
    state_->installer_child.stop();
    state_->install_lock.reset();
}

TEST_F(Launch, MissingGameDataOpensTheFolderChooser) {
    // With romfs gone the folder no longer counts as complete game data.
    fs::remove_all(folder_ / "romfs");
    // Starts with another kind, so the check below proves that the launch set it.
    state_->folder_dialog_kind = ChooserKind::PimletFile;
    // A chooser that opens (this machine has none: SDL's would refuse at once).
    static std::vector<ChooserKind> shown;
    // The list is static so that the lambda can reach it without a capture. It therefore keeps its
    // content when the test is repeated in one process.
    shown.clear();
    set_chooser_shower([](LauncherState&, const ChooserRequest& r) { shown.push_back(r.kind); });
    apply_outcome(*state_, launch_game(*state_));
    // The replacement is global, so it is removed before the checks and cannot reach another test.
    set_chooser_shower(nullptr);
    EXPECT_EQ(shown, std::vector<ChooserKind>{ChooserKind::GameFolder});
    EXPECT_FALSE(state_->game_process.running());
    EXPECT_EQ(state_->launch_error, "");
    // The launcher remembers that the player wanted to play, so choosing a folder can lead on to
    // the game.
    EXPECT_TRUE(state_->launch_after_folder_choice);
    EXPECT_EQ(state_->folder_dialog_kind, ChooserKind::GameFolder);
    EXPECT_FALSE(fs::exists(paths().play_exe));
}

// Times are in milliseconds and part minutes are dropped: 239999 ms are 3 minutes. An end before
// the start gives 0, not a negative number.
TEST(SessionMinutes, RoundDown) {
    EXPECT_EQ(session_minutes(1000, 1000 + 59900), 0);
    EXPECT_EQ(session_minutes(1000, 1000 + 60000), 1);
    EXPECT_EQ(session_minutes(0, 3 * 60000 + 59999), 3);
    EXPECT_EQ(session_minutes(5000, 10), 0);
}

// Logs that are no log, or odd ones: the verdict of the table, no crash.
TEST(ExitVerdictOddLogs, FromTheFileAtTheLogPath) {
    fs::path dir = test_support::unique_temp_path("vorrin odd logs");
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "a folder.log");
    LauncherState state;
    // Far longer than a real file name, to show that the verdict gives the module whole, without a
    // cut or a fixed buffer.
    const std::string long_module(2000, 'm');
    struct Row {
        const char* name;
        std::string content;  // written unless empty and the name says "folder"
        uint32_t code;
        std::string verdict;
    };
    const Row rows[] = {
        {"a folder", "", 4, "The game crashed. Please report it with its log (see MORE)."},
        {"empty", "", 1,
         "It could not start, or Task Manager or an antivirus ended it (log: see MORE)."},
        {"no parenthesis", "HOST EXCEPTION at game.dll + 0x10\n", 4,
         "The game crashed. Please report it with its log (see MORE)."},
        {"long module", "HOST EXCEPTION (" + long_module + " + 0x1)\n", 4,
         "The game crashed in " + long_module + ". Please report it with its log (see MORE)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This row's folder exists already and takes the log's place, so nothing is written for
        // it.
        if (std::string(row.name) == "a folder") {
            state.game_log_path = dir / "a folder.log";
        } else {
            state.game_log_path = dir / (std::string(row.name) + ".log");
            std::ofstream(state.game_log_path, std::ios::binary) << row.content;
        }
        EXPECT_EQ(classify_exit(state.game_log_path, row.code), row.verdict);
    }

    // 4 GiB, sparse where the system allows: only the marker in the last MiB is read.
    state.game_log_path = dir / "huge.log";
    { std::ofstream(state.game_log_path, std::ios::binary) << "cannot open early\n"; }
    // The value needs more than 32 bits, hence the ull suffix: as a plain int the shift would
    // overflow.
    const uintmax_t size = 4ull << 30;
    // Leaves the file 64 bytes short. The 40 zero bytes and the 36 of the marker line then take it
    // 12 bytes past 4 GiB, so a size kept in 32 bits would come out as 12 and miss the marker.
    fs::resize_file(state.game_log_path, size - 64, ec);
    // Too little disk space says nothing about the code, so the test is skipped and does not fail.
    if (ec) GTEST_SKIP() << "no room for a 4 GiB file: " << ec.message();
    {
        std::ofstream out(state.game_log_path, std::ios::binary | std::ios::app);
        // The zero bytes lie in the tail before the marker, so a search that stopped at the first
        // one would not find it.
        out << std::string(40, '\0') << "HOST EXCEPTION (ig9icd64.dll + 0x1)\n";
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(classify_exit(state.game_log_path, 4),
              "The graphics driver crashed (ig9icd64.dll): please update it.");
    // Code 1 looks for file markers. The one at the start of the file is far outside the tail, so
    // the verdict is not the one about an unreadable file.
    EXPECT_EQ(classify_exit(state.game_log_path, 1),
              "It could not start, or Task Manager or an antivirus ended it (log: see MORE).");
    // The time is printed and not checked, because it depends on the disk. Reading the whole 4 GiB
    // would show here.
    std::cout << "4 GiB log judged twice in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
              << " s\n";
    fs::remove_all(dir, ec);
}

}  // namespace
