// Kills a process that is importing avatars at random moments and checks that the save is then
// whole: after the launcher settles what the kill left, the four files are together the save
// before or after one import, byte for byte, never a mix.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "base/paths.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/tree.h"
#include "save_fixtures.h"
#include "saves/backups.h"
#include "saves/save_editor.h"
#include "saves/save_tree.h"
#include "saves/save_writes.h"
#include "support/killable_child.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

fs::path child_program() {
    return platform::own_executable_path().parent_path() / PIMLET_WRITER_CHILD_NAME;
}

// Which of the versions a file holds; -1 for none of them. "Absent" is a version too.
int version_of(const fs::path& path, const std::vector<std::optional<Bytes>>& versions) {
    std::optional<Bytes> now;
    if (fs::exists(path)) now = fixtures::read_file(path);
    for (size_t i = 0; i < versions.size(); ++i) {
        if (versions[i] == now) return static_cast<int>(i);
    }
    return -1;
}

TEST(SaveCrash, EveryFileIsOldOrNewAfterAKill) {
    test_support::TempFolder dir;
    // The child starts in the port folder: this test's own, not what an earlier test left.
    resolve_paths_from(dir.path() / "build" / "work" / "VorrinLauncher.exe");
    const fs::path save = dir.path() / "save";
    fs::create_directories(save);
    fixtures::SaveFixture fixture = fixtures::standard_save();
    const Bytes pimlet0 = fixture.pimlet.build();
    const Bytes player0 = fixture.player.build();
    fixtures::write_file(save / "Pimlet.sav", pimlet0);
    fixtures::write_file(save / "Player.sav", player0);

    // A brings face paint (slot 0 gets number 0), B takes it away again.
    fixtures::Avatar a = fixtures::sample_avatar(3, true);
    fixtures::Avatar b = fixtures::sample_avatar(3, false);
    b.record = fixtures::resident_record(4242);
    b.name = u"Bea";
    fixtures::write_file(dir.path() / "A.vkp", a.file());
    fixtures::write_file(dir.path() / "B.vkp", b.file());

    SaveEdit after_a;
    SaveEdit after_b;
    SaveEdit after_ba;
    ASSERT_EQ(edit_save_with_pimlet(pimlet0, player0, 0, a.layout(), nullptr, after_a),
              PimletWrite::Ok);
    ASSERT_EQ(edit_save_with_pimlet(after_a.pimlet_sav, after_a.player_sav, 0, b.layout(), nullptr,
                                    after_b),
              PimletWrite::Ok);
    ASSERT_EQ(edit_save_with_pimlet(after_b.pimlet_sav, after_b.player_sav, 0, a.layout(), nullptr,
                                    after_ba),
              PimletWrite::Ok);
    ASSERT_EQ(after_ba.pimlet_sav, after_a.pimlet_sav);
    ASSERT_EQ(after_ba.player_sav, after_a.player_sav);
    ASSERT_EQ(after_a.face_paint_number, 0);

    // The save before any import (0), after A (1), after B (2).
    const std::vector<std::optional<Bytes>> pimlet = {pimlet0, after_a.pimlet_sav,
                                                      after_b.pimlet_sav};
    const std::vector<std::optional<Bytes>> player = {player0, after_a.player_sav,
                                                      after_b.player_sav};
    const std::vector<std::optional<Bytes>> canvas = {std::nullopt, *a.canvas};
    const std::vector<std::optional<Bytes>> texture = {std::nullopt, a.texture};
    const fs::path canvas_file = save / "Ugc" / "UgcFacePaint000.canvas.zs";
    const fs::path texture_file = save / "Ugc" / "UgcFacePaint000.ugctex.zs";

    // The child runs to the end once, so a broken child cannot pass as a string of early kills.
    const std::vector<std::string> args = {platform::path_to_utf8(save), "0",
                                           platform::path_to_utf8(dir.path() / "A.vkp"),
                                           platform::path_to_utf8(dir.path() / "B.vkp")};
    {
        auto full = args;
        full.push_back("2");
        KillableChild child(child_program(), full);
        ASSERT_TRUE(child.started()) << child_program();
        EXPECT_EQ(child.wait(60000), 0);
        EXPECT_EQ(version_of(save / "Pimlet.sav", pimlet), 2);
    }

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_us(0, 40000);
    auto forever = args;
    forever.push_back("1000000");
    const int kills = 60;
    int left_temporaries = 0;
    int left_records = 0;
    size_t seen = 0;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        KillableChild child(child_program(), forever);
        ASSERT_TRUE(child.started());
        std::string line;
        ASSERT_TRUE(child.read_line(line, 60000));
        ASSERT_EQ(line, "ready");
        // The random moment of the kill is the point of the test, not a wait for anything.
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        child.kill();

        if (fs::exists(save / kSaveCommitRecord)) ++left_records;
        for (const auto& e : fs::recursive_directory_iterator(save)) {
            if (e.path().extension() == ".tmp") ++left_temporaries;
        }
        ASSERT_TRUE(settle_save_writes(save));
        int pim = version_of(save / "Pimlet.sav", pimlet);
        EXPECT_NE(pim, -1);
        EXPECT_EQ(version_of(save / "Player.sav", player), pim)
            << "Player.sav mixed with Pimlet.sav";
        // After A the face paint files are A's; B keeps them in Ugc (they are not removed).
        if (pim == 1) {
            EXPECT_EQ(version_of(canvas_file, canvas), 1);
            EXPECT_EQ(version_of(texture_file, texture), 1);
        }
        if (pim >= 0) seen |= size_t{1} << pim;
        for (const auto& e : fs::recursive_directory_iterator(save)) {
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
        }
        EXPECT_FALSE(fs::exists(save / kSaveCommitRecord));
    }
    std::printf(
        "%d kills: %d temporary files and %d commit records left, all settled; versions "
        "seen %zx\n",
        kills, left_temporaries, left_records, seen);
}

// The switch ends the writer at each step of one import in turn; a restart, which settles
// first, must then find the save of before the import up to the record, and after it from the
// record on, byte for byte, with no temporary file or record left.
TEST(SaveCrash, EachStepOfTheWriteEndsAllOldOrAllNew) {
    test_support::TempFolder dir;
    // The child starts in the port folder: this test's own, not what an earlier test left.
    resolve_paths_from(dir.path() / "build" / "work" / "VorrinLauncher.exe");
    const fs::path save = dir.path() / "save";
    fixtures::SaveFixture fixture = fixtures::standard_save();
    const Bytes pimlet0 = fixture.pimlet.build();
    const Bytes player0 = fixture.player.build();
    fixtures::Avatar a = fixtures::sample_avatar(3, true);
    fixtures::write_file(dir.path() / "A.vkp", a.file());
    SaveEdit after_a;
    ASSERT_EQ(edit_save_with_pimlet(pimlet0, player0, 0, a.layout(), nullptr, after_a),
              PimletWrite::Ok);
    const fs::path canvas_file = save / "Ugc" / "UgcFacePaint000.canvas.zs";
    const fs::path texture_file = save / "Ugc" / "UgcFacePaint000.ugctex.zs";
    auto run = [&](int count) {
        const std::string vkp = platform::path_to_utf8(dir.path() / "A.vkp");
        KillableChild child(child_program(),
                            {platform::path_to_utf8(save), "0", vkp, vkp, std::to_string(count)});
        EXPECT_TRUE(child.started());
        return child.wait(60000);
    };

    // Four new files, the record, four replacements; step 10 is never reached.
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE("ended after step " + std::to_string(step));
        fs::remove_all(save);
        fs::create_directories(save / "Ugc");
        fixtures::write_file(save / "Pimlet.sav", pimlet0);
        fixtures::write_file(save / "Player.sav", player0);

        ASSERT_TRUE(platform::set_env("LAUNCHER_TEST_CRASH_STEP", std::to_string(step)));
        int ended = run(1);
        platform::unset_env("LAUNCHER_TEST_CRASH_STEP");
        EXPECT_EQ(ended, step < 10 ? kTestCrashExitCode : 0);
        ASSERT_EQ(run(0), 0);  // the restart

        const bool is_new = step >= 5;  // from the record on
        EXPECT_EQ(fixtures::read_file(save / "Pimlet.sav"), is_new ? after_a.pimlet_sav : pimlet0);
        EXPECT_EQ(fixtures::read_file(save / "Player.sav"), is_new ? after_a.player_sav : player0);
        if (is_new) {
            EXPECT_EQ(fixtures::read_file(canvas_file), *a.canvas);
            EXPECT_EQ(fixtures::read_file(texture_file), a.texture);
        } else {
            EXPECT_FALSE(fs::exists(canvas_file));
            EXPECT_FALSE(fs::exists(texture_file));
        }
        for (const auto& e : fs::recursive_directory_iterator(save)) {
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
        }
        EXPECT_FALSE(fs::exists(save / kSaveCommitRecord));
    }
}

// An import and a restore, each ended by the switch at every step in turn: a restart then finds
// `userdata` as it was before or as the finished operation leaves it, byte for byte, says which
// (undone before the record, finished from it on), and leaves no working file or folder.
class OperationCrash : public test_support::SaveTree {
  protected:
    // `linked`: the save lies in synced/save, and userdata/save is a link to it.
    void make_installation(bool linked = false) {
        fs::remove_all(p().build_dir / "userdata");
        fs::remove_all(p().saves_dir);
        fs::remove_all(tmp / "synced");
        const fs::path save = linked ? tmp / "synced" / "save" : userdata("save");
        for (const char* name : {"Map", "Pimlet", "Player"})
            test_support::write_file(save / (std::string(name) + ".sav"),
                                     std::string("old ") + name);
        test_support::write_file(save / "Ugc/UgcFacePaint001.canvas.zs", "old canvas");
        test_support::write_file(save / "notes.txt", "loose");
        if (linked) {
            std::error_code ec;
            fs::create_directories(userdata(), ec);
            fs::create_directory_symlink(save, userdata("save"), ec);
        }
        test_support::write_file(userdata("settings.dat"), "settings");
        for (const char* name : {"Map", "Pimlet", "Player"})
            test_support::write_file(tmp / "chosen" / (std::string(name) + ".sav"),
                                     std::string("new ") + name);
        test_support::write_file(tmp / "chosen/Ugc/UgcFacePaint002.canvas.zs", "new canvas");
        test_support::write_file(tmp / "chosen/houses/h1.bin", "house");
        test_support::write_file(saves("backup_20251224_080000/save/Map.sav"), "restored map");
        test_support::write_file(saves("backup_20251224_080000/other.dat"), "restored other");
    }
    int run(const std::vector<std::string>& args, std::string* line = nullptr) {
        std::vector<std::string> full = {
            platform::path_to_utf8(p().work_dir / "VorrinLauncher.exe")};
        full.insert(full.end(), args.begin(), args.end());
        KillableChild child(platform::own_executable_path().parent_path() / SAVE_OPS_CHILD_NAME,
                            full);
        EXPECT_TRUE(child.started());
        // The line is taken once the child has ended, so that none can arrive after the look.
        int code = child.wait(60000);
        std::string got;
        if (line) *line = child.read_line(got, 0) ? got : "";
        return code;
    }
    // `userdata` with what a link in it names.
    std::map<std::string, std::string> player_data() const {
        auto all = test_support::tree(userdata());
        for (const auto& [name, what] : test_support::tree(tmp / "synced"))
            all["synced/" + name] = what;
        return all;
    }
    std::string leftovers() const {
        std::string found;
        for (const auto& [name, what] : test_support::tree(tmp / "synced")) {
            if (name.ends_with(".tmp") || name.find(kSaveCommitRecord) != std::string::npos)
                found += "synced/" + name + ";";
        }
        for (const auto& [name, what] : test_support::tree(p().build_dir)) {
            if (name.ends_with(".tmp") || name.find(kSaveCommitRecord) != std::string::npos ||
                name == "VorrinLauncher.linked")
                found += name + ";";
        }
        return found;
    }
};

TEST_F(OperationCrash, EachStepEndsWithTheOldSaveOrTheNewOne) {
    const struct {
        const char* op;
        const char* finished;
        const char* undone;
        bool linked = false;  // the save behind a link: its record lies beside the folder
    } rows[] = {
        {"import", "A save import that was cut short is now finished.",
         "A save import that was cut short was undone: the save is as it was before it."},
        {"restore", "A restore that was cut short is now finished.",
         "A restore that was cut short was undone: the save is as it was before it."},
        {"import", "A save import that was cut short is now finished.",
         "A save import that was cut short was undone: the save is as it was before it.", true},
        // Behind a linked save a restore is two swaps (the save, then `userdata` around the
        // link): a cut between them leaves the save restored and the rest not, and says so.
        {"restore", "A restore that was cut short is now finished.",
         "A restore that was cut short was undone: the save is as it was before it.", true},
    };
    const char* const restore_mixed =
        "A restore that was cut short could not be finished: a file it had written is gone, so "
        "the save may hold part of it. The backups hold the save from before it.";
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.op) + (row.linked ? ", linked save" : ""));
        if (row.linked) {
            make_installation(true);
            if (platform::entry_info(userdata("save")).kind != platform::EntryKind::Link) {
                continue;  // no folder links here (Wine): the e2e runs show them to Windows
            }
        }
        const std::string source = platform::path_to_utf8(
            std::string(row.op) == "import" ? tmp / "chosen" : saves("backup_20251224_080000"));
        // The operation's result, run once to its end.
        make_installation(row.linked);
        const auto old_tree = player_data();
        const auto old_save = test_support::tree(tmp / "synced" / "save");
        ASSERT_EQ(run({row.op, source}), 0);
        const auto new_tree = player_data();
        ASSERT_NE(new_tree, old_tree);
        bool ran_through = false;
        int finished = 0;
        int undone = 0;
        for (int step = 1; step <= 40 && !ran_through; ++step) {
            SCOPED_TRACE("ended at step " + std::to_string(step));
            make_installation(row.linked);
            ASSERT_TRUE(platform::set_env("LAUNCHER_TEST_CRASH_STEP", std::to_string(step)));
            int ended = run({row.op, source});
            platform::unset_env("LAUNCHER_TEST_CRASH_STEP");
            ran_through = ended == 0;
            if (!ran_through) {
                ASSERT_EQ(ended, kTestCrashExitCode);
            }
            std::string said;
            ASSERT_EQ(run({"settle"}, &said), 0);  // the restart
            const auto now = player_data();
            if (ran_through) {
                EXPECT_EQ(now, new_tree);
                EXPECT_EQ(said, "");
            } else if (now == new_tree) {
                EXPECT_EQ(said, row.finished);
                ++finished;
            } else if (now == old_tree) {
                EXPECT_EQ(said, row.undone);
                ++undone;
            } else {
                // Only the two-step restore may end between its steps, and never in silence.
                EXPECT_TRUE(row.linked && std::string(row.op) == "restore")
                    << "neither the old save nor the new one";
                EXPECT_EQ(said, restore_mixed);
                fs::path backup;
                for (const auto& e : fs::directory_iterator(p().saves_dir)) {
                    if (e.path().filename().string().ends_with("_before_restore"))
                        backup = e.path();
                }
                EXPECT_EQ(test_support::tree(backup / "save"), old_save);
            }
            EXPECT_EQ(leftovers(), "");
        }
        EXPECT_TRUE(ran_through);
        // Both sides of the record were reached.
        EXPECT_GT(finished, 0);
        EXPECT_GT(undone, 0);
    }
}

}  // namespace
