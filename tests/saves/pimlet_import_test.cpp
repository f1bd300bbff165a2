/*
 * Runs the menu's avatar import against a real save folder on disk, in its two steps.
 * begin_pimlet_import reads the chosen file and the save's residents and opens the list of
 * targets; import_pimlet then backs up the save and writes the avatar into one slot. Each returns
 * an outcome that apply_outcome puts into the shared state, and the tests read status, page and
 * rows from there. For refusals and failures, the folders are also compared before and after,
 * because a failed import must leave the save as it was. The second step depends on what the first
 * left in the state, so tests of it choose a file first.
 */
#include "saves/pimlet_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "menu/outcome.h"
#include "menu/pages.h"
#include "platform/game_process.h"
#include "platform/tree.h"
#include "save_fixtures.h"
#include "saves/save_tree.h"
#include "support/running_game.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using test_support::kStamp;
using test_support::tree;

const char kUnreadable[] = "That file is empty or cannot be read.";
const char kNotPimlet[] = "Not a Pimlet file (.vkp versions 1 to 3).";
const char kCutShort[] = "That Pimlet file is cut short.";
const char kNoIsland[] = "No island to import into yet: play once and save first.";
const char kCloseGame[] = "Close the game before importing a Pimlet.";
const char kNoBackup[] = "The save could not be backed up: nothing was changed.";
// Appended to the reason when an import fails after the backup was made, hence the leading space.
// Failures before the backup must not use it, since it promises one.
const char kUnchanged[] = " Your save is unchanged (and backed up).";

// The size must be at least 1, because the first byte is written without a check.
Bytes sized(uint8_t version, size_t size) {
    Bytes b = fixtures::pattern(21, size);
    b[0] = version;
    return b;
}

class PimletImport : public test_support::SaveTree {
  protected:
    // Has to work more than once in a test: the failure table deletes the save and the backups and
    // calls it again for each row.
    void SetUp() override {
        SaveTree::SetUp();
        write_save(fixtures::standard_save());
        test_support::write_file(userdata("save/Map.sav"), "map");
        // Lies beside the save folder, not in it. The backup has to include it, and a successful
        // import has to remove it.
        test_support::write_file(userdata("save.journal.2"), "journal");
        state->page = MenuPage::Saves;
    }

    // Replaces only the two files it writes. Map.sav and whatever else is in the folder stays.
    void write_save(fixtures::SaveFixture save) {
        fs::create_directories(userdata("save"));
        fixtures::write_file(userdata("save/Pimlet.sav"), save.pimlet.build());
        fixtures::write_file(userdata("save/Player.sav"), save.player.build());
    }

    // An avatar file in a folder whose name is not plain ASCII.
    fs::path avatar_file(std::string_view name, const Bytes& bytes) const {
        fs::path path = tmp / "Pimlets \xC3\xBC" / platform::utf8_to_path(name);
        fs::create_directories(path.parent_path());
        fixtures::write_file(path, bytes);
        return path;
    }

    // The stamp is a fixed test value, so the backup's folder name is known in advance.
    fs::path before_pimlet_import() const {
        return saves(std::string(kStamp) + "_before_pimlet_import");
    }

    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const MenuRow& row : state->rows)
            out.push_back(row.label);
        return out;
    }
};

// [SECTION] Choosing the file

TEST_F(PimletImport, FilesThatCannotBeUsedStayOnTheSavesPage) {
    struct Row {
        const char* what;
        std::optional<Bytes> file;  // none: the file does not exist
        const char* status;
        uint64_t grown_to = 0;  // the file made sparse at this size
    };
    const Row rows[] = {
        {"missing", std::nullopt, kUnreadable},
        {"empty", Bytes{}, kUnreadable},
        {"version 0", sized(0, 600), kNotPimlet},
        {"version 4", sized(4, 600), kNotPimlet},
        {"version 3 of 426 bytes", sized(3, 426), kCutShort},
        {"version 1 of 160 bytes", sized(1, 160), kCutShort},
        {"several gigabytes", sized(3, 600), "That file is too large to be a Pimlet file.",
         uint64_t{5} << 30},
    };
    // Taken before the first row and compared after the last, so a change made by one refused file
    // is still seen at the end.
    auto before = everything();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::path file = row.file ? avatar_file("x.vkp", *row.file) : tmp / "missing.vkp";
        if (row.grown_to) {
            std::error_code ec;
            fs::resize_file(file, row.grown_to, ec);  // sparse: no disk space used
            if (ec) {
                // Only this row is left out. GTEST_SKIP would mark the whole test as skipped
                // although the other rows were checked.
                std::cout << "row not made here: " << row.what << ": " << ec.message() << "\n";
                continue;
            }
        }
        // Set to the opposite of what is expected, so the check below fails if the refusal leaves
        // it alone.
        state->status_ok = true;
        apply_outcome(*state, begin_pimlet_import(*state, file));
        EXPECT_EQ(state->status_text, row.status);
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(state->page, MenuPage::Saves);
        EXPECT_TRUE(state->pimlet_bytes.empty());
        ASSERT_GT(state->rows.size(), 2u);  // the saves page's rows
        EXPECT_EQ(state->rows[2].label, "IMPORT A PIMLET");
    }
    EXPECT_EQ(everything(), before);
}

TEST_F(PimletImport, ASaveWithoutResidentsHasNoIslandToImportInto) {
    fs::path file = avatar_file("a.vkp", fixtures::sample_avatar(3, false).file());
    struct Row {
        const char* what;
        std::function<void()> prepare;
    };
    const Row rows[] = {
        {"no save folder", [&] { fs::remove_all(userdata("save")); }},
        {"Pimlet.sav not a save file",
         [&] { test_support::write_file(userdata("save/Pimlet.sav"), "not a container"); }},
        {"every slot empty",
         [&] {
             fixtures::SaveFixture save = fixtures::standard_save();
             // Only the records are emptied and the names stay in the save, so a slot has to be
             // judged by its record and not by whether it has a name.
             for (uint32_t slot : fixtures::kOccupiedSlots)
                 save.set_record(slot, fixtures::empty_record());
             write_save(save);
         }},
        {"no names section",
         [&] {
             fixtures::SaveFixture save = fixtures::standard_save();
             // The records are still there, but without the names section the layout counts as
             // unknown and no resident is listed.
             std::erase_if(save.pimlet.sections, [](const fixtures::Section& s) {
                 return s.key == fixtures::keys::names;
             });
             write_save(save);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // There is no new SetUp between rows, so each step works on what the row before left. That
        // is why write_save creates the folder again after the first row has deleted it.
        row.prepare();
        // Taken after the row's own changes, so the comparison covers only what the import does.
        auto before = everything();
        apply_outcome(*state, begin_pimlet_import(*state, file));
        EXPECT_EQ(state->status_text, kNoIsland);
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(state->page, MenuPage::Saves);
        EXPECT_TRUE(state->residents.empty());
        EXPECT_EQ(everything(), before);
    }
}

TEST_F(PimletImport, AGoodFileOpensTheListOfResidents) {
    fixtures::Avatar unnamed = fixtures::sample_avatar(2, true);
    unnamed.name.clear();
    struct Row {
        const char* what;
        const char* file_name;
        Bytes bytes;
        const char* pimlet_name;
    };
    // The avatar's own name is used when it has one, otherwise the file name without its last
    // extension: "Old friend.v1.vkp" gives "Old friend.v1", keeping the inner dot.
    const Row rows[] = {
        {"version 3, named", "a.vkp", fixtures::sample_avatar(3, true).file(),
         "\xC3\x89mile \xF0\x9F\x8E\xAE"},
        {"version 1: the file name", "Old friend.v1.vkp", fixtures::sample_avatar(1, false).file(),
         "Old friend.v1"},
        {"version 2 without a name", "Tansy.vkp", unnamed.file(), "Tansy"},
    };
    std::vector<std::string> names;
    // The standard save's names follow from the slot: slot 5 is "RF", and slot 40 is "RO" because
    // 40 % 26 is 14.
    for (uint32_t slot : fixtures::kOccupiedSlots)
        names.push_back(std::string("R") + static_cast<char>('A' + slot % 26));
    std::vector<std::string> expected_labels = names;
    expected_labels.push_back("BACK");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The row before ended on the list of residents, so the page is put back. The focus, armed
        // row and status get leftover values, because opening the list must reset them: an armed
        // row carried over would belong to a different page.
        state->page = MenuPage::Saves;
        state->focused_row = 4;
        state->armed_row = 3;
        state->status_text = "earlier";
        fs::path file = avatar_file(row.file_name, row.bytes);
        apply_outcome(*state, begin_pimlet_import(*state, file));

        EXPECT_EQ(state->page, MenuPage::AvatarTarget);
        EXPECT_EQ(state->focused_row, 0);
        EXPECT_EQ(state->armed_row, -1);
        EXPECT_EQ(state->status_text, "");
        EXPECT_EQ(state->pimlet_name, row.pimlet_name);
        EXPECT_EQ(state->pimlet_path, file);
        EXPECT_EQ(state->pimlet_bytes[0], row.bytes[0]);
        // Stops the test here on a wrong count, before the loop indexes the list.
        ASSERT_EQ(state->residents.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(state->residents[i].slot, static_cast<int32_t>(fixtures::kOccupiedSlots[i]));
            EXPECT_EQ(state->residents[i].name, names[i]);
        }
        EXPECT_EQ(labels(), expected_labels);
        EXPECT_EQ(state->rows[0].value, "Replace");
    }
}

// [SECTION] Replacing a resident

TEST_F(PimletImport, ReplacesTheResidentAfterBackingUpTheSave) {
    fixtures::Avatar avatar = fixtures::sample_avatar(3, true);
    apply_outcome(*state, begin_pimlet_import(*state, avatar_file("a.vkp", avatar.file())));
    ASSERT_EQ(state->page, MenuPage::AvatarTarget);
    // Covers everything beside the save folder too, such as the journal, since the backup is
    // compared with all of it.
    auto previous = tree(userdata());

    // The name passed in is the one shown in the message. By the time the message appears, the
    // slot in the save already holds the new name.
    apply_outcome(*state, import_pimlet(*state, 5, "RF"));

    EXPECT_EQ(state->status_text,
              "\xC3\x89mile \xF0\x9F\x8E\xAE replaced RF. Your previous save is in the backups.");
    EXPECT_TRUE(state->status_ok);
    EXPECT_EQ(tree(before_pimlet_import()), previous);
    EXPECT_FALSE(fs::exists(userdata("save.journal.2")));
    // The record in the save is the avatar's, marked as wearing face paint (number 0, the
    // lowest free one, since the standard save uses 3 and 12).
    fixtures::SaveFixture expected = fixtures::standard_save();
    Bytes written = fixtures::read_file(userdata("save/Pimlet.sav"));
    // Records are 156 bytes each, so slot 5 takes bytes 780 to 935 of the section. The offset
    // comes from an untouched standard save, which also requires that the import did not move the
    // section.
    Bytes record(written.begin() + expected.pimlet.data_offset(fixtures::keys::records) + 5 * 156,
                 written.begin() + expected.pimlet.data_offset(fixtures::keys::records) + 6 * 156);
    Bytes avatar_record = avatar.record;
    // This is the only byte in which the written record may differ from the avatar's own.
    avatar_record[43] = 1;
    EXPECT_EQ(record, avatar_record);
    EXPECT_EQ(fixtures::read_file(userdata("save/Ugc/UgcFacePaint000.canvas.zs")), *avatar.canvas);
    EXPECT_EQ(fixtures::read_file(userdata("save/Ugc/UgcFacePaint000.ugctex.zs")), avatar.texture);
    // The list, the rows and the backups are read again.
    ASSERT_EQ(state->residents.size(), fixtures::kOccupiedSlots.size());
    // Slot 4 is empty and not listed, so slot 5 is at index 4. An index into the list is not a
    // slot number.
    EXPECT_EQ(state->residents[4].slot, 5);
    EXPECT_EQ(state->residents[4].name, "\xC3\x89mile \xF0\x9F\x8E\xAE");
    EXPECT_EQ(state->page, MenuPage::AvatarTarget);
    EXPECT_EQ(labels()[4], "\xC3\x89mile \xF0\x9F\x8E\xAE");
    ASSERT_EQ(state->backups.size(), 1u);
    // Asks whether both paths lead to the same folder, so a difference in how they are spelled
    // does not matter.
    EXPECT_TRUE(fs::equivalent(state->backups[0], before_pimlet_import()));
}

TEST_F(PimletImport, RefusedWhileAGameRunsBeforeAnyBackup) {
    apply_outcome(*state,
                  begin_pimlet_import(
                      *state, avatar_file("a.vkp", fixtures::sample_avatar(3, false).file())));
    ASSERT_EQ(state->page, MenuPage::AvatarTarget);
    int tries = 0;
    expect_refused_while_a_game_runs(
        [&] {
            // Refused on the list of residents, which stays for the next try.
            if (tries++ > 0) {
                EXPECT_EQ(state->page, MenuPage::AvatarTarget);
            }
            apply_outcome(*state, import_pimlet(*state, 5, "RF"));
        },
        kCloseGame);
    // The last try must have succeeded, which shows that the running game was the reason for the
    // refusals and not the file or the slot.
    EXPECT_TRUE(state->status_ok) << state->status_text;
}

TEST_F(PimletImport, FailuresLeaveTheSaveAsItWas) {
    struct Row {
        const char* what;
        std::function<void()> prepare;  // after the file was chosen
        uint32_t slot;
        std::string status;
        // Whether the failure comes after the backup. It decides which comparison is made at the
        // end of the loop.
        bool backed_up;
        bool damaged_face_paint = false;
        bool needs_link = false;  // skipped where this system makes no folder links
    };
    const fs::path elsewhere = tmp / "synced paints";
    // The statuses show the order of the checks. A missing file, a link or a foreign commit folder
    // is refused before any backup, while an empty slot, a missing Player.sav, another layout or
    // damaged paint is found only afterwards, so those messages end with kUnchanged.
    const Row rows[] = {
        {"the backup cannot be made",
         [&] { test_support::write_file(p().saves_dir, "in the way"); }, 5, kNoBackup, false},
        {"no file was read", [&] { state->pimlet_bytes.clear(); }, 5, kUnreadable, false},
        {"an empty slot", [] {}, 4, std::string("There is no Pimlet in that slot.") + kUnchanged,
         true},
        {"Player.sav gone", [&] { fs::remove(userdata("save/Player.sav")); }, 5,
         std::string("No save to import into (Pimlet.sav, Player.sav).") + kUnchanged, true},
        {"Pimlet.sav of another layout",
         [&] { test_support::write_file(userdata("save/Pimlet.sav"), std::string(4096, 'x')); }, 5,
         std::string("This save's layout is not the one Pimlet files are made for.") + kUnchanged,
         true},
        {"damaged face paint", [] {}, 5,
         std::string("The Pimlet file's face paint is damaged.") + kUnchanged, true, true},
        // The backup would hold the link, not the face paints the write replaces behind it.
        {"Ugc a link to a folder elsewhere",
         [&] {
             // The error code keeps a system without folder links from throwing. It is not looked
             // at here, because the loop checks whether a link really exists.
             std::error_code ec;
             fs::create_directory_symlink(elsewhere, userdata("save/Ugc"), ec);
         },
         5,
         "Ugc in the save is a link to another place: the backups would hold only the link, so "
         "nothing was changed.",
         false, false, true},
        {"a folder in the record's place",
         [&] { fs::create_directories(userdata("save/VorrinLauncher.commit")); }, 5,
         "Nothing was changed: " +
             platform::path_to_utf8(userdata("save") / "VorrinLauncher.commit") +
             " stands where the launcher keeps its record of a change, and the launcher did not "
             "make it. Move it elsewhere, then try again.",
         false},
        {"Pimlet.sav a link to a file elsewhere",
         [&] {
             fs::rename(userdata("save/Pimlet.sav"), elsewhere / "Pimlet.sav");
             std::error_code ec;
             fs::create_symlink(elsewhere / "Pimlet.sav", userdata("save/Pimlet.sav"), ec);
             // Puts the file back if the link could not be made, so the row is skipped with a
             // whole save.
             if (ec) fs::rename(elsewhere / "Pimlet.sav", userdata("save/Pimlet.sav"));
         },
         5,
         "Pimlet.sav in the save is a link to another place: the backups would hold only the "
         "link, so nothing was changed.",
         false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Removes either a folder or the plain file that the first row puts in its place, so each
        // row starts from a fresh save without backups.
        fs::remove_all(p().saves_dir);
        fs::remove_all(userdata());
        SetUp();
        fixtures::Bytes avatar = fixtures::sample_avatar(3, true).file();
        if (row.damaged_face_paint) avatar[429] = 0;  // the canvas run's marker is gone
        apply_outcome(*state, begin_pimlet_import(*state, avatar_file("a.vkp", avatar)));
        // Choosing succeeds even for damaged face paint, which is noticed only when the avatar is
        // written.
        ASSERT_EQ(state->page, MenuPage::AvatarTarget);
        // Must be rebuilt before prepare runs, because the link rows point into this folder and
        // one moves Pimlet.sav there.
        fs::remove_all(elsewhere);
        test_support::write_file(elsewhere / "UgcFacePaint000.canvas.zs", "paint elsewhere");
        row.prepare();
        // Each link row makes one of the two links, so the row is skipped only if neither exists.
        if (row.needs_link &&
            platform::entry_info(userdata("save/Ugc")).kind != platform::EntryKind::Link &&
            platform::entry_info(userdata("save/Pimlet.sav")).kind != platform::EntryKind::Link)
            continue;
        // The snapshots follow prepare, so the row's own damage counts as the state to be kept.
        const auto elsewhere_before = tree(elsewhere);
        auto save_before = tree(userdata("save"));
        auto everything_before = everything();
        auto userdata_before = tree(userdata());
        state->status_ok = true;

        // The name is a placeholder that must not turn up, since none of the failure messages
        // contains it.
        apply_outcome(*state, import_pimlet(*state, row.slot, "R?"));

        EXPECT_EQ(state->status_text, row.status);
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(tree(userdata("save")), save_before);
        // With a backup made, the whole tree has grown by that folder, so the backup itself is
        // compared with the user data. Without one, nothing at all may have changed.
        if (row.backed_up) {
            EXPECT_EQ(tree(before_pimlet_import()), userdata_before);
        } else {
            EXPECT_EQ(everything(), everything_before);
        }
        EXPECT_EQ(tree(elsewhere), elsewhere_before);  // nothing written behind a link
    }
}

}  // namespace
