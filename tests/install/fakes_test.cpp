// The stand-in game keeps the game's side of the start contract, so the launch tests can rely
// on what it records and does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/child_process.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

class FakeGame : public testing::Test {
  protected:
    // The folder name with a space in "Vorrin dump" puts the quoting of arguments to the test,
    // since the path of main.elf is passed on the command line. Leftovers of an earlier run are
    // removed first, as copy_file fails when its target exists.
    void SetUp() override {
        root_ = test_support::unique_temp_path(test_support::test_named("vorrin_fake_game_"));
        fs::remove_all(root_);
        work_ = root_ / "port" / "build" / "work";
        fs::create_directories(work_);
        fs::create_directories(root_ / "Vorrin dump" / "exefs");
        play_ = work_ / "vorrin_play.exe";
        fs::copy_file(platform::utf8_to_path(FAKE_GAME_EXE), play_);
        main_elf_ = root_ / "Vorrin dump" / "exefs" / "main.elf";
        std::ofstream(main_elf_) << "ELF";
    }
    void TearDown() override {
        // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
        // fail the test.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Each call replaces the control file, so nothing of an earlier script remains. A run without
    // an exit code gives -1, which no test here expects.
    int play(const std::string& control) {
        std::ofstream(work_ / "fake_game_control.txt", std::ios::binary) << control;
        return run_and_wait(quote_argument(play_) + L" " + quote_argument(main_elf_), work_)
            .value_or(-1);
    }

    std::string record() { return platform::read_file(work_ / "fake_game_run.txt").value_or(""); }

    fs::path root_, work_, play_, main_elf_;
};

TEST_F(FakeGame, RecordsItsStartAndWritesTheSave) {
    ASSERT_TRUE(platform::set_env("VESK_SHOW", "1"));
    EXPECT_EQ(play("save Player.sav player\\0data\nexit 4"), 4);
    EXPECT_EQ(platform::read_file(root_ / "port" / "build" / "userdata" / "save" / "Player.sav"),
              std::string("player\0data", 11));
    std::string run = record();
    EXPECT_NE(run.find("args 2\n"), std::string::npos);
    EXPECT_NE(run.find("arg 1 " + platform::path_to_utf8(main_elf_) + "\n"), std::string::npos);
    EXPECT_NE(run.find("VESK_SHOW=1\n"), std::string::npos);
    platform::unset_env("VESK_SHOW");
}

TEST_F(FakeGame, ContractFailuresEndWithOne) {
    // The environment check fails without the launcher's variables.
    EXPECT_EQ(play("check\nexit 0"), 1);
    // The script asks for 0, yet a missing main.elf ends the run with 1.
    fs::remove(main_elf_);
    EXPECT_EQ(play("exit 0"), 1);
}

}  // namespace
