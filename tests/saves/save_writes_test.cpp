#include "saves/save_writes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "platform/text.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::tree;
using test_support::write_file;

std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A temporary name of a process that has ended: no system hands out an id this high.
std::string dead_temp(const std::string& name, int n = 0) {
    return name + ".2147483632." + std::to_string(n) + ".tmp";
}

class SaveWrites : public ::testing::Test {
  protected:
    void SetUp() override {
        write_file(save / "Pimlet.sav", "old pimlet");
        write_file(save / "Player.sav", "old player");
        write_file(save / "Ugc/UgcFacePaint001.canvas.zs", "old canvas");
    }
    void write_record(const std::string& lines) {
        write_file(save / kSaveCommitRecord, "VorrinLauncher commit 1\n" + lines + "end\n");
    }
    test_support::TempFolder tmp;
    fs::path save = tmp / "save";
};

TEST_F(SaveWrites, ACommitPutsEveryFileInPlaceAndLeavesNothingElse) {
    SaveWriteSet writes(save);
    ASSERT_TRUE(writes.stage(save / "Pimlet.sav", bytes_of("new pimlet")));
    ASSERT_TRUE(writes.stage(save / "Player.sav", bytes_of("new player")));
    ASSERT_TRUE(writes.stage(save / "Ugc/UgcFacePaint001.canvas.zs", bytes_of("new canvas")));
    ASSERT_TRUE(writes.stage(save / "Ugc/UgcFacePaint001.ugctex.zs", bytes_of("new texture")));
    // Staged files change nothing yet.
    EXPECT_EQ(read_text(save / "Pimlet.sav"), "old pimlet");
    EXPECT_EQ(writes.commit(), SaveWriteSet::Commit::Done);
    EXPECT_EQ(tree(save), (std::map<std::string, std::string>{
                              {"Pimlet.sav", "new pimlet"},
                              {"Player.sav", "new player"},
                              {"Ugc", "<folder>"},
                              {"Ugc/UgcFacePaint001.canvas.zs", "new canvas"},
                              {"Ugc/UgcFacePaint001.ugctex.zs", "new texture"},
                          }));
}

TEST_F(SaveWrites, WhatIsNeverCommittedLeavesNoTrace) {
    auto before = tree(save);
    {
        SaveWriteSet writes(save);
        ASSERT_TRUE(writes.stage(save / "Pimlet.sav", bytes_of("new pimlet")));
        // A folder in a target's place is refused before anything is committed.
        fs::create_directories(save / "Player.sav.d");
        EXPECT_FALSE(writes.stage(save / "Player.sav.d", bytes_of("x")));
    }
    fs::remove(save / "Player.sav.d");
    EXPECT_EQ(tree(save), before);
}

TEST_F(SaveWrites, ARecordLeftByACrashIsCarriedOutToTheEnd) {
    const struct {
        const char* what;
        bool pimlet_moved;  // the kill came after the first rename
    } rows[] = {{"killed before the first rename", false}, {"killed after it", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        write_file(save / dead_temp("Player.sav"), "new player");
        write_file(save / dead_temp("Ugc/UgcFacePaint001.canvas.zs"), "new canvas");
        if (row.pimlet_moved) {
            write_file(save / "Pimlet.sav", "new pimlet");
        } else {
            write_file(save / dead_temp("Pimlet.sav"), "new pimlet");
        }
        write_record(dead_temp("Pimlet.sav") + "\tPimlet.sav\n" + dead_temp("Player.sav") +
                     "\tPlayer.sav\n" + dead_temp("Ugc/UgcFacePaint001.canvas.zs") +
                     "\tUgc/UgcFacePaint001.canvas.zs\n");
        EXPECT_TRUE(settle_save_writes(save));
        EXPECT_EQ(tree(save), (std::map<std::string, std::string>{
                                  {"Pimlet.sav", "new pimlet"},
                                  {"Player.sav", "new player"},
                                  {"Ugc", "<folder>"},
                                  {"Ugc/UgcFacePaint001.canvas.zs", "new canvas"},
                              }));
    }
}

TEST_F(SaveWrites, WithoutARecordTheOldFilesStayAndLeftoversGo) {
    auto before = tree(save);
    const std::string own =
        "Pimlet.sav." + std::to_string(platform::current_process_id()) + ".7.tmp";
    write_file(save / dead_temp("Pimlet.sav"), "new pimlet");
    write_file(save / own, "half written");
    write_file(save / dead_temp("Ugc/UgcFacePaint001.canvas.zs", 3), "new canvas");
    write_file(save / "notes.1.2.txt", "the player's own");
    EXPECT_TRUE(settle_save_writes(save));
    before["notes.1.2.txt"] = "the player's own";
    EXPECT_EQ(tree(save), before);
}

TEST_F(SaveWrites, ADamagedOrHostileRecordTouchesNothingElse) {
    write_file(tmp / "outside.sav", "outside");
    write_file(tmp / dead_temp("outside.sav"), "planted");
    write_file(save / dead_temp("Pimlet.sav"), "new pimlet");
    const struct {
        const char* what;
        std::string record;
    } rows[] = {
        {"a path out of the folder",
         "VorrinLauncher commit 1\n../" + dead_temp("outside.sav") + "\t../outside.sav\nend\n"},
        {"a temporary not named after its target",
         "VorrinLauncher commit 1\n" + dead_temp("Player.sav") + "\tPimlet.sav\nend\n"},
        {"cut short", "VorrinLauncher commit 1\n" + dead_temp("Pimlet.sav") + "\tPimlet.sav\n"},
        {"another header", "Something else\nend\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        write_file(save / dead_temp("Player.sav"), "new player");
        write_file(save / kSaveCommitRecord, row.record);
        EXPECT_TRUE(settle_save_writes(save));
        EXPECT_EQ(read_text(save / "Pimlet.sav"), "old pimlet");
        EXPECT_EQ(read_text(save / "Player.sav"), "old player");
        EXPECT_FALSE(fs::exists(save / kSaveCommitRecord));
        EXPECT_FALSE(fs::exists(save / dead_temp("Player.sav")));
    }
    EXPECT_EQ(read_text(tmp / "outside.sav"), "outside");
    EXPECT_EQ(read_text(tmp / dead_temp("outside.sav")), "planted");
}

}  // namespace
