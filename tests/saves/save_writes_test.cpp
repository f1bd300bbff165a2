#include "saves/save_writes.h"

#include <gtest/gtest.h>

#include <string>

#include "dead_launcher.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/save_tree.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using test_support::checked_record;
using test_support::dead_temp;
using test_support::file_line;
using test_support::first_format_record;
using test_support::made_list;
using test_support::made_list_name;
using test_support::read_text;
using test_support::tree;
using test_support::write_file;
using Tree = std::map<std::string, std::string>;

std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class SaveWrites : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::remove_all(save);
        write_file(save / "Pimlet.sav", "old pimlet");
        write_file(save / "Player.sav", "old player");
        write_file(save / "Ugc/UgcFacePaint001.canvas.zs", "old canvas");
    }
    // The three temporaries of an avatar write of a launcher that has ended, as its list names
    // them (with the record's own temporary).
    void stage_dead_write() {
        write_file(save / dead_temp("Pimlet.sav"), "new pimlet");
        write_file(save / dead_temp("Player.sav"), "new player");
        write_file(save / dead_temp("Ugc/UgcFacePaint001.canvas.zs"), "new canvas");
        write_file(save / made_list_name(),
                   made_list({dead_temp("Ugc/UgcFacePaint001.canvas.zs"), dead_temp("Pimlet.sav"),
                              dead_temp("Player.sav"), dead_temp(kSaveCommitRecord)}));
    }
    std::string pairs(bool checked) const {
        const std::pair<const char*, const char*> files[] = {
            {"Ugc/UgcFacePaint001.canvas.zs", "new canvas"},
            {"Pimlet.sav", "new pimlet"},
            {"Player.sav", "new player"},
        };
        std::string lines;
        for (const auto& [target, bytes] : files) {
            lines += checked ? file_line(dead_temp(target), target, bytes)
                             : dead_temp(target) + "\t" + target + "\n";
        }
        return checked ? checked_record(lines) : first_format_record(lines);
    }
    const Tree old_save = {{"Pimlet.sav", "old pimlet"},
                           {"Player.sav", "old player"},
                           {"Ugc", "<folder>"},
                           {"Ugc/UgcFacePaint001.canvas.zs", "old canvas"}};
    const Tree new_save = {{"Pimlet.sav", "new pimlet"},
                           {"Player.sav", "new player"},
                           {"Ugc", "<folder>"},
                           {"Ugc/UgcFacePaint001.canvas.zs", "new canvas"}};
    test_support::TempFolder tmp;
    fs::path save = tmp / "save";
};

TEST_F(SaveWrites, ACommitPutsEveryFileInPlaceAndLeavesNothingElse) {
    SaveWriteSet writes(save);
    ASSERT_TRUE(writes.stage(save / "Pimlet.sav", bytes_of("new pimlet")));
    ASSERT_TRUE(writes.stage(save / "Player.sav", bytes_of("new player")));
    ASSERT_TRUE(writes.stage(save / "Ugc/UgcFacePaint001.canvas.zs", bytes_of("new canvas")));
    ASSERT_TRUE(writes.stage(save / "Ugc/UgcFacePaint001.ugctex.zs", bytes_of("new texture")));
    // Staged files change nothing yet; the list names each of them before it is made.
    EXPECT_EQ(read_text(save / "Pimlet.sav"), "old pimlet");
    const std::string list =
        read_text(save / made_list_name(std::to_string(platform::current_process_id())));
    EXPECT_TRUE(list.starts_with("VorrinLauncher made 1\n")) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 5) << list;
    EXPECT_EQ(writes.commit(), SaveWriteSet::Commit::Done);
    Tree expected = new_save;
    expected["Ugc/UgcFacePaint001.ugctex.zs"] = "new texture";
    EXPECT_EQ(tree(save), expected);
}

TEST_F(SaveWrites, WhatIsNeverCommittedLeavesNoTrace) {
    auto before = tree(save);
    {
        SaveWriteSet writes(save);
        ASSERT_TRUE(writes.stage(save / "Pimlet.sav", bytes_of("new pimlet")));
        // A folder in a target's place is refused before anything is committed.
        fs::create_directories(save / "Player.sav.d");
        EXPECT_FALSE(writes.stage(save / "Player.sav.d", bytes_of("x")));
        // Nor is a link in a target's place or on the way to it: nothing goes behind it.
        write_file(tmp / "elsewhere" / "Player.sav", "synced player");
        std::error_code ec;
        fs::create_symlink(tmp / "elsewhere" / "Player.sav", save / "Linked.sav", ec);
        if (!ec) {
            EXPECT_FALSE(writes.stage(save / "Linked.sav", bytes_of("x")));
        }
        fs::create_directory_symlink(tmp / "elsewhere", save / "Linked", ec);
        if (!ec) {
            EXPECT_FALSE(writes.stage(save / "Linked" / "Player.sav", bytes_of("x")));
        }
    }
    fs::remove(save / "Player.sav.d");
    fs::remove(save / "Linked.sav");
    fs::remove(save / "Linked");
    EXPECT_EQ(tree(save), before);
    EXPECT_EQ(tree(tmp / "elsewhere"), (Tree{{"Player.sav", "synced player"}}));
}

// Both formats, killed before the first rename, after it, and after the last one.
TEST_F(SaveWrites, ARecordLeftByACrashIsCarriedOutToTheEnd) {
    for (bool checked : {true, false}) {
        for (int moved = 0; moved <= 3; ++moved) {
            SCOPED_TRACE((checked ? "checked record, " : "first format, ") + std::to_string(moved) +
                         " renamed before the kill");
            SetUp();
            stage_dead_write();
            const char* order[] = {"Ugc/UgcFacePaint001.canvas.zs", "Pimlet.sav", "Player.sav"};
            for (int i = 0; i < moved; ++i)
                fs::rename(save / dead_temp(order[i]), save / order[i]);
            write_file(save / kSaveCommitRecord, pairs(checked));
            SettleFound found = SettleFound::Nothing;
            EXPECT_TRUE(settle_save_writes(save, &found));
            EXPECT_EQ(found, SettleFound::Finished);
            EXPECT_EQ(tree(save), new_save);
        }
    }
}

// A pair is done only when its target holds what was staged; a record of the first format,
// which has no digests, takes a gone temporary for done only before every pending one.
TEST_F(SaveWrites, AStagedFileThatIsGoneIsNeverTakenForDone) {
    const struct {
        const char* what;
        bool checked;
        const char* lost;         // this temporary is gone...
        const char* moved;        // ...after this one was renamed into place (or none)
        const char* target_then;  // what the lost one's target holds (null: as before)
        SettleFound found;
        bool pimlet_new;  // Pimlet.sav afterwards
        bool canvas_new;  // the canvas afterwards
    } rows[] = {
        {"first lost, nothing moved", true, "Ugc/UgcFacePaint001.canvas.zs", nullptr, nullptr,
         SettleFound::Undone, false, false},
        {"its target holds other bytes of that size", true, "Ugc/UgcFacePaint001.canvas.zs",
         nullptr, "new canvaz", SettleFound::Undone, false, false},
        {"lost after the first was moved", true, "Pimlet.sav", "Ugc/UgcFacePaint001.canvas.zs",
         nullptr, SettleFound::Lost, false, true},
        {"lost last, after the first was moved", true, "Player.sav",
         "Ugc/UgcFacePaint001.canvas.zs", nullptr, SettleFound::Lost, false, true},
        {"first format: lost after a pending one", false, "Player.sav", nullptr, nullptr,
         SettleFound::Undone, false, false},
        {"first format: lost in the middle", false, "Pimlet.sav", nullptr, nullptr,
         SettleFound::Undone, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        stage_dead_write();
        if (row.moved) fs::rename(save / dead_temp(row.moved), save / row.moved);
        fs::remove(save / dead_temp(row.lost));
        if (row.target_then) write_file(save / row.lost, row.target_then);
        write_file(save / kSaveCommitRecord, pairs(row.checked));
        SettleFound found = SettleFound::Nothing;
        EXPECT_TRUE(settle_save_writes(save, &found));
        EXPECT_EQ(found, row.found);
        Tree expected = old_save;
        if (row.pimlet_new) expected["Pimlet.sav"] = "new pimlet";
        if (row.canvas_new) expected["Ugc/UgcFacePaint001.canvas.zs"] = "new canvas";
        if (row.target_then) expected[row.lost] = row.target_then;
        EXPECT_EQ(tree(save), expected);
    }
    // A cut-short change whose save may be mixed says so for each kind of change.
    for (SaveChange change :
         {SaveChange::AvatarImport, SaveChange::SaveImport, SaveChange::Restore})
        EXPECT_NE(settle_message({SettleFound::Lost, change}).find("may hold part of it"),
                  std::string::npos);
    EXPECT_EQ(settle_message({SettleFound::Undone, SaveChange::AvatarImport}),
              "An avatar import that was cut short was undone: the save is as it was before it.");
}

// Every change of one byte of a checked record, anywhere in it, is caught: nothing of it is
// carried out, and the save keeps its old files, none of them mixed with new ones. Both kinds of
// record: file pairs, and a folder swap (here of the Ugc folder).
TEST_F(SaveWrites, EveryChangeOfOneByteOfARecordIsCaught) {
    const std::string fresh = dead_temp("Ugc.new");
    const std::string aside = dead_temp("Ugc.old");
    const struct {
        const char* what;
        std::function<void()> stage;
        std::string record;
    } rows[] = {
        {"file pairs", [&] { stage_dead_write(); }, pairs(true)},
        {"a folder swap",
         [&] {
             write_file(save / fresh / "UgcFacePaint001.canvas.zs", "new canvas");
             write_file(save / made_list_name(),
                        made_list({fresh, aside, dead_temp(kSaveCommitRecord)}));
         },
         checked_record("swap\t" + fresh + "\tUgc\t" + aside + "\n")},
    };
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.record.size(); ++i) {
            SCOPED_TRACE(std::string(row.what) + ", byte " + std::to_string(i) + " of [" +
                         row.record + "]");
            SetUp();
            row.stage();
            std::string changed = row.record;
            changed[i] = static_cast<char>(changed[i] ^ (changed[i] == '0' ? 0x02 : 0x01));
            write_file(save / kSaveCommitRecord, changed);
            SettleFound found = SettleFound::Finished;
            EXPECT_TRUE(settle_save_writes(save, &found));
            // The header itself changed: no record of the launcher's, and it stays as it is;
            // what the dead launcher made goes all the same (a new folder: an undone change).
            const bool ours = changed.starts_with("VorrinLauncher commit ");
            const SettleFound leftovers = row.record.starts_with("VorrinLauncher commit 2\nswap")
                                              ? SettleFound::Undone
                                              : SettleFound::Nothing;
            EXPECT_EQ(found, ours ? SettleFound::DamagedRecord : leftovers);
            Tree expected = old_save;
            if (!ours) expected[kSaveCommitRecord] = changed;
            ASSERT_EQ(tree(save), expected);
        }
    }
}

TEST_F(SaveWrites, ADamagedOrHostileRecordTouchesNothingElse) {
    write_file(tmp / "outside.sav", "outside");
    write_file(tmp / dead_temp("outside.sav"), "planted");
    const struct {
        const char* what;
        std::string record;
    } rows[] = {
        {"a path out of the folder",
         first_format_record("../" + dead_temp("outside.sav") + "\t../outside.sav\n")},
        {"a temporary not named after its target",
         first_format_record(dead_temp("Player.sav") + "\tPimlet.sav\n")},
        {"cut short", "VorrinLauncher commit 1\n" + dead_temp("Pimlet.sav") + "\tPimlet.sav\n"},
        {"checked, without its checksum",
         "VorrinLauncher commit 2\n" + file_line(dead_temp("Pimlet.sav"), "Pimlet.sav", "x") +
             "end\n"},
        {"checked, a first-format line under the checksum",
         checked_record(dead_temp("Pimlet.sav") + "\tPimlet.sav\n")},
        {"a format to come", "VorrinLauncher commit 3\nend\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        stage_dead_write();
        write_file(save / kSaveCommitRecord, row.record);
        SettleFound found = SettleFound::Nothing;
        EXPECT_TRUE(settle_save_writes(save, &found));
        EXPECT_EQ(found, SettleFound::DamagedRecord);
        // Not acted on; what the dead launcher's list names goes with the record.
        EXPECT_EQ(tree(save), old_save);
    }
    EXPECT_EQ(read_text(tmp / "outside.sav"), "outside");
    EXPECT_EQ(read_text(tmp / dead_temp("outside.sav")), "planted");
}

// A folder, or a file the launcher did not write, in the record's place is never taken for the
// record: it stays as it is, says nothing, and a change that needs the name is not made.
TEST_F(SaveWrites, WhatTheLauncherDidNotWriteIsNeverItsRecord) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } rows[] = {
        {"an empty folder", [](const fs::path& at) { fs::create_directories(at); }},
        {"a folder with files", [](const fs::path& at) { write_file(at / "inside.txt", "mine"); }},
        {"a file of the player's", [](const fs::path& at) { write_file(at, "my own notes\n"); }},
        {"a file longer than any record",
         [](const fs::path& at) { write_file(at, std::string(100 * 1024, 'x')); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        row.make(save / kSaveCommitRecord);
        const Tree before = tree(save);
        for (int pass = 0; pass < 2; ++pass) {
            SettleFound found = SettleFound::Finished;
            EXPECT_TRUE(settle_save_writes(save, &found));
            EXPECT_EQ(found, SettleFound::Nothing);
            EXPECT_EQ(tree(save), before);
        }
        SaveWriteSet writes(save);
        ASSERT_TRUE(writes.stage(save / "Pimlet.sav", bytes_of("new pimlet")));
        EXPECT_EQ(writes.commit(), SaveWriteSet::Commit::NotWritten);
        writes.discard();
        EXPECT_EQ(tree(save), before);
    }
}

// At start only what a launcher that has ended noted making goes: a player's files named like
// temporaries stay, whatever their process id, and no cut-short change is reported.
TEST_F(SaveWrites, OnlyWhatALauncherNotedMakingIsRemoved) {
    const std::string own_pid = std::to_string(platform::current_process_id());
    const std::string own = "Pimlet.sav." + own_pid + ".7.tmp";
    const Tree players = {
        {"Ugc/photo.2147483632.7.tmp", "a photo"},
        {"Notes.new.2147483632.1.tmp", "<folder>"},
        {"Notes.new.2147483632.1.tmp/page.txt", "a page"},
        {"save.new.2147483632.2.tmp", "<folder>"},
        {"save.new.2147483632.2.tmp/Map.sav", "a map"},
        {dead_temp("Player.sav", 9), "named exactly like a temporary"},
        {"notes.1.2.txt", "the player's own"},
    };
    const struct {
        const char* what;
        std::string list_name;
        std::string list;
        Tree made;
        const char* link = nullptr;  // a link in the save to the folder outside it
    } rows[] = {
        {"a dead launcher's temporaries",
         made_list_name(),
         made_list({dead_temp("Pimlet.sav"), dead_temp("Ugc/UgcFacePaint001.canvas.zs", 3)}),
         {{dead_temp("Pimlet.sav"), "new pimlet"},
          {dead_temp("Ugc/UgcFacePaint001.canvas.zs", 3), "new canvas"}}},
        {"this launcher's own, from a change it left",
         made_list_name(own_pid),
         made_list({own}),
         {{own, "half written"}}},
        {"a line cut short by the crash names nothing",
         made_list_name(),
         made_list({dead_temp("Pimlet.sav")}) + "Player.sav.2147483632.9",
         {{dead_temp("Pimlet.sav"), "new pimlet"}}},
        {"names of another process, or outside the folder, are not taken",
         made_list_name(),
         made_list(
             {dead_temp("Pimlet.sav"), "Player.sav.12345.9.tmp", "../" + dead_temp("outside.sav")}),
         {{dead_temp("Pimlet.sav"), "new pimlet"}}},
        {"a name through a link in the folder is not taken",
         made_list_name(),
         made_list({dead_temp("Pimlet.sav"), "out/" + dead_temp("outside.sav")}),
         {{dead_temp("Pimlet.sav"), "new pimlet"}},
         "out"},
    };
    write_file(tmp / dead_temp("outside.sav"), "outside");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        for (const auto& [name, bytes] : players) {
            if (bytes == "<folder>") {
                fs::create_directories(save / name);
            } else {
                write_file(save / name, bytes);
            }
        }
        for (const auto& [name, bytes] : row.made)
            write_file(save / name, bytes);
        write_file(save / row.list_name, row.list);
        std::error_code linked;
        if (row.link) fs::create_directory_symlink(tmp / ".", save / row.link, linked);
        SettleFound found = SettleFound::Finished;
        EXPECT_TRUE(settle_save_writes(save, &found));
        EXPECT_EQ(found, SettleFound::Nothing);
        Tree expected = old_save;
        expected.insert(players.begin(), players.end());
        if (row.link && !linked) expected[row.link] = "<folder>";
        EXPECT_EQ(tree(save), expected);
    }
    EXPECT_EQ(read_text(tmp / dead_temp("outside.sav")), "outside");
}

TEST(EntryQuestions, OnlyNotFoundIsMissing) {
    test_support::TempFolder tmp;
    write_file(tmp / "file", "x");
#ifdef _WIN32
    // A share of a host that cannot be reached: nobody can say what is there.
    const fs::path unanswered = L"\\\\nohost.invalid\\share\\save";
#else
    // A link that names itself: the path can never be followed.
    fs::create_symlink("loop", tmp / "loop");
    const fs::path unanswered = tmp / "loop" / "save";
#endif
    const struct {
        const char* what;
        fs::path path;
        std::optional<platform::EntryKind> kind;  // nullopt: the system cannot answer
    } rows[] = {
        {"a file", tmp / "file", platform::EntryKind::File},
        {"nothing of that name", tmp / "none", platform::EntryKind::Missing},
        {"below a file", tmp / "file" / "x", platform::EntryKind::Missing},
        {"a path the system cannot follow", unanswered, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::optional<platform::EntryInfo> info = platform::checked_entry_info(row.path);
        ASSERT_EQ(info.has_value(), row.kind.has_value());
        if (info) {
            EXPECT_EQ(info->kind, *row.kind);
        }
    }
    // A record that cannot be asked about is not taken for none: nothing may change the save.
    SettleFound found = SettleFound::Nothing;
    EXPECT_FALSE(settle_save_writes(unanswered, &found));
    EXPECT_EQ(found, SettleFound::Stuck);
}

// The start removes the temporaries that a cut-short settings or order-record write leaves in
// config/ and saves/: only of the files the launcher writes there, of processes that have ended.
class StartLeftovers : public test_support::SaveTree {};

TEST_F(StartLeftovers, OnlyTheLaunchersOwnReplaceTemporariesGo) {
    const std::string own = std::to_string(platform::current_process_id());
    const fs::path config = p().graphics_ini.parent_path();
    const struct {
        fs::path path;
        bool folder;
        bool goes;
    } rows[] = {
        {config / dead_temp("graphics.ini", 3), false, true},
        {config / dead_temp("launcher.ini"), false, true},
        {config / dead_temp(platform::path_to_utf8(p().controllers_ini.filename()), 1), false,
         true},
        {config / ("graphics.ini." + own + ".1.tmp"), false, false},
        {config / dead_temp("graphics.ini", 2), true, false},
        {config / dead_temp("notes.txt"), false, false},
        {config / dead_temp("graphics.ini.bak"), false, false},
        {config / "graphics.ini.tmp", false, false},
        {p().saves_dir / dead_temp(".backup_order", 4), false, true},
        {p().saves_dir / dead_temp("backup_order"), false, false},
        {p().saves_dir / dead_temp("graphics.ini"), false, false},
    };
    write_file(p().graphics_ini, "window = windowed\r\n");
    for (const auto& row : rows) {
        if (row.folder) {
            write_file(row.path / "inside", "kept");
        } else {
            write_file(row.path, "bytes of " + platform::path_to_utf8(row.path.filename()));
        }
    }
    Tree expected = everything();
    for (const auto& row : rows) {
        if (!row.goes) continue;
        std::string relative = platform::path_to_utf8(row.path.lexically_relative(p().build_dir));
        std::replace(relative.begin(), relative.end(), '\\', '/');
        expected.erase(relative);
    }
    EXPECT_EQ(settle_player_data().found, SettleFound::Nothing);
    EXPECT_EQ(everything(), expected);
}

// A save that came in holding files named like the launcher's temporaries keeps them through
// every start, and no start reports a change it did not cut short.
TEST_F(StartLeftovers, PlayerFilesNamedLikeTemporariesSurviveTheStart) {
    const std::string names[] = {
        "save/Ugc/photo.3999999.7.tmp",     "save/Notes.new.3999999.1.tmp/page.txt",
        "save/" + dead_temp("Pimlet.sav"),  "save/Ugc/" + dead_temp("UgcFacePaint001.canvas.zs"),
        dead_temp("save.new") + "/Map.sav",
    };
    write_file(userdata("save/Pimlet.sav"), "pimlet");
    for (const std::string& name : names)
        write_file(userdata(name), "the player's " + name);
    const Tree before = everything();
    for (int start = 0; start < 2; ++start) {
        SettleReport report = settle_player_data();
        EXPECT_EQ(report.found, SettleFound::Nothing);
        EXPECT_EQ(settle_message(report), "");
        EXPECT_EQ(everything(), before);
    }
}

}  // namespace
