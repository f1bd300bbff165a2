// An installation tree in a temporary folder, with the process-wide paths resolved into it and
// the clock fixed at 5 January 2026, 21:30:07, in a time zone at UTC.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/installation_lock.h"
#include "base/paths.h"
#include "base/state.h"
#include "platform/game_process.h"
#include "platform/local_time.h"
#include "support/running_game.h"
#include "support/temp_tree.h"
#include "support/test_tree.h"
#include "support/trash.h"

namespace test_support {

inline constexpr int64_t kNow = 1767648607;  // 2026-01-05 21:30:07 UTC
inline constexpr const char* kStamp = "backup_20260105_213007";

class SaveTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // The lock file every change of the installation leaves, there from the start so that
        // a test's before-and-after pictures of the tree see only the change itself.
        fs::create_directories(p().build_dir);
        std::ofstream(p().build_dir / kInstallationLockName).flush();
        platform::set_clock_for_tests(kNow, 0);
        trash = test_trash(tmp);
    }
    void TearDown() override {
        platform::set_clock_for_tests(std::nullopt, std::nullopt);
        forget_trashed();
    }

    // Empties from the trash what this test's restores put there.
    void forget_trashed() { test_support::forget_trashed(trash, tmp.path()); }

    const PathSet& p() const { return paths(); }
    // Every file of the installation's build folder (backups, logs, the player's data).
    std::map<std::string, std::string> everything() const { return tree(p().build_dir); }

    // The operation is refused with `refusal`, and nothing in the build folder changes, while
    // this launcher's own game runs and while a copy of the game runs outside the launcher.
    // Once that copy has gone the operation runs once more, for the caller to check.
    void expect_refused_while_a_game_runs(const std::function<void()>& operation,
                                          std::string_view refusal) {
        const auto before = everything();
        state->game_process = platform::ProcessRecord::not_owning(1);  // this launcher's own game
        state->status_ok = true;
        operation();
        EXPECT_EQ(state->status_text, refusal);
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(everything(), before);
        state->game_process = {};
        {
            RunningGame game(tmp / "elsewhere", platform::game_program_names()[1]);
            ASSERT_TRUE(wait_until(platform::game_running_anywhere));
            state->status_ok = true;
            operation();
            EXPECT_EQ(state->status_text, refusal);
            EXPECT_FALSE(state->status_ok);
            EXPECT_EQ(everything(), before);
            game.stop();
        }
        ASSERT_TRUE(wait_until([] { return !platform::game_running_anywhere(); }));
        operation();
    }
    fs::path userdata(std::string_view relative = {}) const {
        return relative.empty() ? p().userdata_dir
                                : p().userdata_dir / platform::utf8_to_path(relative);
    }
    fs::path saves(std::string_view name) const {
        return p().saves_dir / platform::utf8_to_path(name);
    }

    // A file with a write time a number of seconds from kNow.
    static void write_file_at(const fs::path& path, std::string_view bytes, int64_t from_now) {
        write_file(path, bytes);
        auto when = std::chrono::system_clock::time_point(std::chrono::seconds(kNow + from_now));
        fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
    }

    TestTree installation;
    const TempFolder& tmp = installation.folder;
    fs::path trash;
    std::unique_ptr<LauncherState> state = std::make_unique<LauncherState>();
};

}  // namespace test_support
