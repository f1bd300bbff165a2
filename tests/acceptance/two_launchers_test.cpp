// Several launchers on one installation, as when a player opens several avatar files at once or
// starts a second window: changes of the installation take turns, a launcher that cannot get
// its turn refuses with its line and changes nothing, and a launcher that dies mid-change does
// not keep the others out.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/installation_lock.h"
#include "draw/render_fixture.h"
#include "platform/file_lock.h"
#include "platform/text.h"
#include "saves/pimlet_file.h"
#include "saves/save_writes.h"
#include "support/system.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ProgramRun;

const std::string kBusyLine = std::string(kInstallationBusy) + "\n";

class Installation {
  public:
    explicit Installation(const std::string& name) : tree_(name) {
        fs::path built = test_support::build_file(VORRIN_LAUNCHER_EXE);
        fs::create_directories(work());
        launcher_ = work() / built.filename();
        fs::copy_file(built, launcher_);
        fs::copy(test_file("pimlet") / "Pimlets", tree_.path() / "Pimlets");
        fs::create_directories(tree_.path() / "chosen");
        fs::copy(test_file("pimlet") / "save", tree_.path() / "chosen" / "save");
    }
    ~Installation() { test_support::end_processes_of(launcher_); }

    fs::path work() const { return tree_.path() / "port" / "build" / "work"; }
    fs::path build() const { return tree_.path() / "port" / "build"; }
    fs::path save() const { return build() / "userdata" / "save"; }

    // The save of the demo island, and no backups.
    void fresh_save() {
        fs::remove_all(build() / "userdata");
        fs::remove_all(build() / "saves");
        fs::create_directories(build() / "userdata");
        fs::copy(test_file("pimlet") / "save", save());
    }

    ProgramRun launcher(const std::vector<std::string>& args) {
        return test_support::run_program(launcher_, args, tree_.path(), 120s);
    }

    std::string name_in_slot(int32_t slot) const {
        for (const ResidentEntry& r : list_residents(save())) {
            if (r.slot == slot) return r.name;
        }
        return "<no resident>";
    }

  private:
    test_support::TempFolder tree_;
    fs::path launcher_;
};

struct Import {
    const char* file;
    int32_t slot;
    const char* name;  // the name the resident has afterwards
};

// Two imports into two slots, started at one moment, again and again (split into four tests of
// 25 rounds, so that each stays short under Wine): both land, or one is refused with its line;
// a success line always stands for a resident that is in the save.
class TwoImportsAtOnce : public ::testing::TestWithParam<int> {};

TEST_P(TwoImportsAtOnce, BothLandOrOneIsRefused) {
    Installation installation("two-imports-" + std::to_string(GetParam()));
    const Import imports[2] = {{"Pimlets/Juniper.vkp", 5, "Juniper"},
                               {"Pimlets/Tansy.vkp", 6, "Tansy"}};
    int refused = 0;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        installation.fresh_save();
        const std::string before[2] = {installation.name_in_slot(5), installation.name_in_slot(6)};
        ProgramRun runs[2];
        {
            std::jthread first([&] {
                runs[0] = installation.launcher(
                    {"--import-pimlet", imports[0].file, std::to_string(imports[0].slot)});
            });
            runs[1] = installation.launcher(
                {"--import-pimlet", imports[1].file, std::to_string(imports[1].slot)});
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(runs[i].finished) << runs[i].err;
            const std::string landed = std::string(imports[i].name) + " replaced ";
            std::string now = installation.name_in_slot(imports[i].slot);
            if (runs[i].out.starts_with(landed)) {
                EXPECT_EQ(runs[i].exit_code, 0);
                EXPECT_EQ(now, imports[i].name) << runs[i].out;
            } else {
                // Refused: nothing imported, exit code 1.
                EXPECT_EQ(runs[i].exit_code, 1);
                EXPECT_EQ(runs[i].out, kBusyLine);
                EXPECT_EQ(now, before[i]);
                ++refused;
            }
        }
        for (const auto& e : fs::recursive_directory_iterator(installation.save())) {
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
        }
        EXPECT_FALSE(fs::exists(installation.save() / kSaveCommitRecord));
    }
    std::printf("25 rounds of two imports at once: %d refused\n", refused);
}

INSTANTIATE_TEST_SUITE_P(Rounds, TwoImportsAtOnce, ::testing::Range(0, 4));

// Every operation that changes the installation, started while another process holds it:
// after the wait, one line, and nothing changed.
TEST(TwoLaunchers, WhileAnotherHoldsTheInstallationNothingChanges) {
    Installation installation("held-installation");
    installation.fresh_save();
    platform::FileLock other;
    ASSERT_EQ(other.acquire(installation.build() / kInstallationLockName, 0),
              platform::LockResult::Held);
    const auto before = test_support::tree(installation.build());
    const std::string lock_path =
        platform::path_to_utf8(installation.build() / kInstallationLockName);
    const struct {
        std::vector<std::string> args;
        int code;
        std::string out;
    } rows[] = {
        // Nothing imported: the imports end with 1 like the install.
        {{"--import-pimlet", "Pimlets/Juniper.vkp", "5"}, 1, kBusyLine},
        {{"--import", "chosen"}, 1, kBusyLine},
        {{"--auto-install", "chosen"},
         1,
         "FAILED: " + std::string(kInstallationBusy) + " " + lock_path + "\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[0]);
        ProgramRun run = installation.launcher(row.args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, row.code);
        EXPECT_EQ(run.out, row.out) << run.err;
        EXPECT_EQ(test_support::tree(installation.build()), before);
    }
}

// The lock ends with its process however that ends: a launcher killed half-way through an
// avatar write (by the test switch) keeps no one out, and the next one finishes its change.
TEST(TwoLaunchers, ALauncherThatDiedMidWriteKeepsNoOneOut) {
    Installation installation("died-mid-write");
    installation.fresh_save();
    {
        test_support::ScopedEnv crash("LAUNCHER_TEST_CRASH_STEP", "6");  // after one replacement
        ProgramRun run = installation.launcher({"--import-pimlet", "Pimlets/Juniper.vkp", "5"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, kTestCrashExitCode);
    }
    EXPECT_TRUE(fs::exists(installation.save() / kSaveCommitRecord));
    ProgramRun run = installation.launcher({"--import-pimlet", "Pimlets/Tansy.vkp", "6"});
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(
        run.out.starts_with("An avatar import that was cut short is now finished.\n"
                            "Tansy replaced "))
        << run.out;
    // The first change was carried out to its end before the second began.
    EXPECT_EQ(installation.name_in_slot(5), "Juniper");
    EXPECT_EQ(installation.name_in_slot(6), "Tansy");
    EXPECT_FALSE(fs::exists(installation.save() / kSaveCommitRecord));
    for (const auto& e : fs::recursive_directory_iterator(installation.save())) {
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
}

// A record damaged on the disk (cut short here) cannot be carried out: the next launcher
// removes it and what it named, keeps the save as it was and says so; the import's own backup
// still holds that save.
TEST(TwoLaunchers, ADamagedRecordLeavesTheSaveAsItWasAndIsReported) {
    Installation installation("damaged-record");
    installation.fresh_save();
    {
        test_support::ScopedEnv crash("LAUNCHER_TEST_CRASH_STEP", "5");  // after the record
        ProgramRun run = installation.launcher({"--import-pimlet", "Pimlets/Juniper.vkp", "5"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, kTestCrashExitCode);
    }
    const fs::path record = installation.save() / kSaveCommitRecord;
    ASSERT_TRUE(fs::exists(record));
    fs::resize_file(record, fs::file_size(record) / 2);
    const auto before = test_support::tree(installation.save());

    ProgramRun run = installation.launcher({"--import-pimlet", "Pimlets/Missing.vkp", "5"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.out,
              "The record of an unfinished avatar import was damaged: the save is as it was "
              "before that import, which the backups also hold.\n"
              "That file is empty or cannot be read.\n");
    EXPECT_EQ(installation.name_in_slot(5), "Sorrel");
    auto after = test_support::tree(installation.save());
    for (const auto& [name, bytes] : before) {
        // The record, its list of what it made and the temporaries go.
        if (name.ends_with(".tmp") || name.starts_with(kSaveCommitRecord)) {
            EXPECT_FALSE(after.contains(name)) << name;
        } else {
            EXPECT_EQ(after[name], bytes) << name;
        }
    }
}

}  // namespace
