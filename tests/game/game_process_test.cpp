/*
 * Checks the start of a child process and the collection of its exit code, with a small fake game
 * in place of the real one. Each test writes a script to the control file, which the fake game
 * finds through an environment variable, and then polls the process record until a code arrives.
 * What the fake game saw of its arguments and folder is read back from a file it leaves in the
 * work folder. The script must therefore be complete before the start.
 */
#include "platform/game_process.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Stays empty if the wait gives up. Callers turn that into 999, which no script here exits with,
// so a timeout cannot pass for an exit code.
std::optional<uint32_t> wait_exit(platform::ProcessRecord& record) {
    std::optional<uint32_t> code;
    test_support::wait_until([&] { return (code = platform::poll_game_exit(record)).has_value(); });
    return code;
}

std::string read_text(const fs::path& p) {
    return platform::read_file(p).value_or("<missing>");
}

class GameProcess : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(work_);
        fs::create_directories(root_ / "build" / "logs");
        fs::create_directories(root_ / "my dump" / "exefs");
        play_ = work_ / "vorrin_play.exe";
        fs::copy_file(platform::utf8_to_path(FAKE_GAME_EXE), play_);
        main_ = root_ / "my dump" / "exefs" / "main.elf";
        // The temporary stream closes at the end of the statement, so the file is complete at
        // once.
        std::ofstream(main_) << "ELF";
        control_ = root_ / "control.txt";
        platform::set_env("FAKE_GAME_CONTROL", platform::path_to_utf8(control_));
    }
    void TearDown() override { platform::unset_env("FAKE_GAME_CONTROL"); }

    platform::GameStart start_of(const fs::path& program, const fs::path& log) {
        platform::GameStart s;
        s.program = program;
        // Both paths contain spaces, so without the quotes the game would get them in pieces.
        s.command_line = L"\"" + program.wstring() + L"\" \"" + main_.wstring() + L"\"";
        s.main_file = main_;
        s.work_dir = work_;
        s.log_file = log;
        return s;
    }

    // Files only: the game is started by its path, nothing is resolved from this folder.
    test_support::TempFolder folder_{"vorrin game process "};
    // Members are initialised in the order of their declaration: folder_ has to come before root_,
    // and root_ before work_. The last three are filled by SetUp.
    fs::path root_ = folder_.path(), work_ = root_ / "build" / "work", play_, main_, control_;
};

TEST_F(GameProcess, OutputGoesToTheLogAndTheExitCodeComesBack) {
    std::ofstream(control_) << "out hello\nerr oops\nexit 4\n";
    fs::path log = root_ / "build" / "logs" / "play_20260105_213007.log";
    std::ofstream(log) << "an older run that must go";
    platform::ProcessRecord record;
    ASSERT_TRUE(platform::start_game_process(start_of(play_, log), record))
        << platform::last_failure().code;
    EXPECT_TRUE(record.running());
    EXPECT_NE(record.process_id(), 0u);
    EXPECT_EQ(wait_exit(record).value_or(999), 4u);
    EXPECT_FALSE(record.running());
    // Standard output and standard error share one log, and the text of the older run is gone.
    EXPECT_EQ(read_text(log), "hello\noops\n");

    // Both quoted paths arrive whole, and the game runs in the work folder.
    std::string run = read_text(work_ / "fake_game_run.txt");
    EXPECT_NE(run.find("arg 1 " + platform::path_to_utf8(main_) + "\n"), std::string::npos) << run;
    // The count includes the program itself.
    EXPECT_NE(run.find("args 2\n"), std::string::npos) << run;
    size_t cwd = run.find("cwd ") + 4;
    std::error_code ec;
    // Compares the folders and not their spelling, since the system may report the same folder in
    // another form.
    EXPECT_TRUE(fs::equivalent(platform::utf8_to_path(run.substr(cwd, run.find('\n', cwd) - cwd)),
                               work_, ec))
        << run;
}

// A log is a help, not a condition: with its folder missing, the game must still start and return
// its code.
TEST_F(GameProcess, RunsWithoutALogWhenNoneCanBeMade) {
    std::ofstream(control_) << "out hello\nexit 0\n";
    platform::ProcessRecord record;
    ASSERT_TRUE(platform::start_game_process(start_of(play_, root_ / "no such folder" / "play.log"),
                                             record));
    EXPECT_EQ(wait_exit(record).value_or(999), 0u);
}

TEST_F(GameProcess, AMissingProgramIsAFailureWithTheSystemError) {
    platform::ProcessRecord record;
    EXPECT_FALSE(
        platform::start_game_process(start_of(work_ / "missing.exe", root_ / "x.log"), record));
    EXPECT_FALSE(record.running());
    EXPECT_EQ(platform::last_failure().kind, platform::FailureKind::System);
    EXPECT_EQ(platform::last_failure().code, 2u);  // file not found, on both systems
    // Polling a record that never started gives no code, so it cannot be taken for a game that
    // ended with 0.
    EXPECT_FALSE(platform::poll_game_exit(record).has_value());
}

}  // namespace
