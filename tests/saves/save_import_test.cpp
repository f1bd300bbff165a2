/*
 * Checks how a save is found under a chosen folder and how an import puts it in place of the
 * current one, in a temporary folder tree. Most tests build a current save and a chosen one, take
 * a snapshot of the tree, pass the result of `import_save` to `apply_outcome`, then compare the
 * status line and the tree with what they expect. The snapshot has to come after the last file is
 * set up and before the import, or the comparison would count the test's own writes. Refusals must
 * leave the whole tree equal to the snapshot; imports must also leave a backup equal to the
 * previous userdata.
 */
#include "saves/save_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "menu/outcome.h"
#include "platform/game_process.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/restore.h"
#include "saves/save_tree.h"
#include "support/running_game.h"

namespace {

namespace fs = std::filesystem;
using test_support::kStamp;
using test_support::read_text;
using test_support::tree;
using test_support::write_file;

// Status lines are compared in full, so a changed word fails the test. This one fits only an
// import that made a backup; an import with nothing to back up has a shorter line.
const char kImported[] = "Save imported. Your previous save is in the backups.";
const char kFailed[] = "The import failed: your previous save is in the backups.";
const char kNoSave[] = "No save there: the folder needs Map.sav, Pimlet.sav and Player.sav.";
const char kCloseGame[] = "Close the game before importing a save.";

class SaveImport : public test_support::SaveTree {
  protected:
    // A save with its three files marked by `tag`, written `from_now` seconds from the fixed now.
    static void make_save(const fs::path& folder, const std::string& tag, int64_t from_now = 0) {
        // The text names both the file and the save, so a file that was swapped, left over or not
        // copied shows in a comparison: "map old" against "map new". A negative `from_now` puts
        // the file in the past.
        write_file_at(folder / "Map.sav", "map " + tag, from_now);
        write_file_at(folder / "Pimlet.sav", "pimlet " + tag, from_now);
        write_file_at(folder / "Player.sav", "player " + tag, from_now);
    }

    // Holds one example of each fate an import can give: `only_old` and `shared/old_file` go, the
    // loose `notes.txt` stays, the journal and commit files beside the save go, and `other.dat` is
    // left alone.
    void make_current_save() {
        make_save(userdata("save"), "old");
        write_file(userdata("save/only_old/f"), "old only");
        write_file(userdata("save/shared/old_file"), "old shared");
        write_file(userdata("save/notes.txt"), "loose, stays");
        write_file(userdata("save.journal.1"), "journal");
        write_file(userdata("save.commit"), "commit");
        write_file(userdata("other.dat"), "other");
    }

    // The stamp is a constant, so the backup's name is known without searching the backups folder
    // for it.
    fs::path before_import() const { return saves(std::string(kStamp) + "_before_import"); }
    // The save as it is now: nothing of it changed when this is equal before and after.
};

// [SECTION] Finding the save

TEST_F(SaveImport, FindsSavesUpToThreeLevelsDown) {
    // The chosen folder itself is level 0, so "a/b/c" is at level 3 and still found, while
    // "a/b/c/d" is at level 4 and is not.
    const struct {
        const char* where;
        bool found;
    } rows[] = {
        {"", true}, {"a", true}, {"a/b", true}, {"a/b/c", true}, {"a/b/c/d", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        fs::path chosen = tmp / "chosen";
        // Without this, the save that the "a/b/c" row leaves behind would be found in the
        // "a/b/c/d" row.
        fs::remove_all(chosen);
        // Appending an empty path would add a trailing separator, so the first row uses the chosen
        // folder as it is.
        fs::path at = *row.where ? chosen / row.where : chosen;
        make_save(at, "x");
        write_file(chosen / "a" / "unrelated.txt", "x");
        fs::path found = find_save_folder(chosen, 3);
        EXPECT_EQ(found.empty(), !row.found);
        if (row.found) {
            // `equivalent` asks the file system whether both paths name the same folder, so a
            // difference in spelling does not matter.
            EXPECT_TRUE(fs::equivalent(found, at));
        }
    }
}

TEST_F(SaveImport, TheNewestPimletWinsButTheChosenFolderComesFirst) {
    fs::path chosen = tmp / "chosen";
    make_save(chosen / "older", "older", -3600);
    make_save(chosen / "newer" / "deeper", "newer", -60);
    make_save(chosen / "oldest", "oldest", -7200);
    // Only the Pimlet's time counts.
    write_file_at(chosen / "older" / "Map.sav", "map", 0);
    // The Pimlet files are 3600, 60 and 7200 seconds old, so the one 60 seconds old wins, although
    // "older" now has the newest Map.sav and the winner lies one level deeper.
    EXPECT_TRUE(fs::equivalent(find_save_folder(chosen, 3), chosen / "newer" / "deeper"));

    // At 99999 seconds this is the oldest Pimlet of the four, so only its place in the chosen
    // folder can make it win.
    make_save(chosen, "top", -99999);
    EXPECT_TRUE(fs::equivalent(find_save_folder(chosen, 3), chosen));
}

// Pimlet.sav is first missing, then an empty folder, then a folder with a file in it. A check that
// only asks whether the name exists would accept the last two.
TEST_F(SaveImport, AllThreeMustBeRegularFiles) {
    fs::path chosen = tmp / "chosen";
    write_file(chosen / "Map.sav", "m");
    write_file(chosen / "Player.sav", "p");
    EXPECT_TRUE(find_save_folder(chosen, 3).empty());
    fs::create_directories(chosen / "Pimlet.sav");
    EXPECT_TRUE(find_save_folder(chosen, 3).empty());
    write_file(chosen / "Pimlet.sav" / "inside", "x");
    EXPECT_TRUE(find_save_folder(chosen, 3).empty());
}

// [SECTION] Importing

TEST_F(SaveImport, ReplacesTheSaveAndBacksUpTheOldOne) {
    make_current_save();
    auto previous = tree(userdata());
    // The save lies two levels below the folder handed to the import, so this also covers the
    // search that `import_save` does itself.
    fs::path source = tmp / "chosen" / "console" / "save";
    make_save(source, "new");
    write_file(source / "readme.txt", "not part of the save");
    write_file(source / "shared" / "new_file", "new shared");
    write_file(source / "new_sub" / "deep" / "x", "deep");
    fs::create_directories(source / "empty_sub");
    auto source_before = tree(source);

    apply_outcome(*state, import_save(*state, tmp / "chosen"));

    EXPECT_EQ(state->status_text, kImported);
    EXPECT_TRUE(state->status_ok);
    // The whole map is compared, so leftovers fail as well as gaps. `shared` holds only the new
    // file, which shows that subfolders are replaced and not merged; `readme.txt` is absent
    // because loose files other than the three are not imported.
    EXPECT_EQ(tree(userdata("save")), (std::map<std::string, std::string>{
                                          {"Map.sav", "map new"},
                                          {"Pimlet.sav", "pimlet new"},
                                          {"Player.sav", "player new"},
                                          {"empty_sub", "<folder>"},
                                          {"new_sub", "<folder>"},
                                          {"new_sub/deep", "<folder>"},
                                          {"new_sub/deep/x", "deep"},
                                          {"notes.txt", "loose, stays"},
                                          {"shared", "<folder>"},
                                          {"shared/new_file", "new shared"},
                                      }));
    EXPECT_FALSE(fs::exists(userdata("save.journal.1")));
    EXPECT_FALSE(fs::exists(userdata("save.commit")));
    EXPECT_EQ(read_text(userdata("other.dat")), "other");
    // The backup is compared with all of userdata, so it has to hold the journal, the commit file
    // and `other.dat` too, not just the save folder.
    EXPECT_EQ(tree(before_import()), previous);
    EXPECT_EQ(tree(source), source_before);
    // Refreshed: the new backup is listed and the size counts the new save.
    ASSERT_EQ(state->backups.size(), 1u);
    // In the order listed: 7 + 10 + 10 for the three files, then 4 + 10 + 12 + 5, which makes 58.
    EXPECT_EQ(state->save_bytes, 58);  // the three files, deep, new shared, notes.txt, other.dat
}

TEST_F(SaveImport, WithoutASaveFolderCreatesItAndMakesNoBackup) {
    make_save(tmp / "chosen", "new");
    apply_outcome(*state, import_save(*state, tmp / "chosen"));
    // Nothing was there before, so no backup holds it and the line does not say so.
    EXPECT_EQ(state->status_text, "Save imported.");
    EXPECT_TRUE(state->status_ok);
    EXPECT_EQ(read_text(userdata("save/Pimlet.sav")), "pimlet new");
    EXPECT_FALSE(fs::exists(p().saves_dir));
}

TEST_F(SaveImport, WhateverUserdataHoldsIsBackedUpFirst) {
    make_save(tmp / "chosen", "new");
    // Only the game's journal, no save folder: the journal is the player's last progress.
    write_file(userdata("save.journal.1"), "journal");
    write_file(userdata("save.commit"), "commit");
    auto previous = tree(userdata());
    apply_outcome(*state, import_save(*state, tmp / "chosen"));
    EXPECT_EQ(state->status_text, kImported);
    EXPECT_TRUE(state->status_ok);
    EXPECT_EQ(tree(before_import()), previous);
    // The import removes the journal, so the backup checked above is the one place that still has
    // it.
    EXPECT_FALSE(fs::exists(userdata("save.journal.1")));
    EXPECT_EQ(read_text(userdata("save/Pimlet.sav")), "pimlet new");
}

TEST_F(SaveImport, NoSaveThereChangesNothing) {
    make_current_save();
    fs::path deep = tmp / "deep";
    fs::path at = deep;
    // Puts the save ten levels down, with 300 empty folders beside the path at each level, 3000 in
    // all.
    for (int level = 0; level < 10; ++level) {
        at /= "level" + std::to_string(level);
        for (int i = 0; i < 300; ++i)
            fs::create_directories(at.parent_path() / std::to_string(i));
    }
    make_save(at, "too deep");
    write_file(tmp / "a_file", "not a folder");
    const char* rows[] = {"missing", "a_file", "deep", "empty"};
    fs::create_directories(tmp / "empty");
    auto before = everything();
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        // Each value is set to something the refusal must not leave or could not produce, so a
        // result from the row before cannot pass for this one's. No real size is -1, so finding it
        // afterwards proves that nothing was counted again.
        state->status_text.clear();
        state->status_ok = true;
        state->save_bytes = -1;
        apply_outcome(*state, import_save(*state, tmp / row));
        EXPECT_EQ(state->status_text, kNoSave);
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(state->save_bytes, -1);  // no refresh
    }
    EXPECT_EQ(everything(), before);
}

TEST_F(SaveImport, ALinkLoopIsSearchedOnlyToTheDepth) {
    make_current_save();
    auto previous = tree(userdata());
    fs::create_directories(tmp / "loop");
    std::error_code ec;
    // `again` leads back to its own parent, so the path loop/again/again/... has no end and only a
    // depth limit stops the search.
    fs::create_directory_symlink(tmp / "loop", tmp / "loop" / "again", ec);
    if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
    auto before = everything();
    apply_outcome(*state, import_save(*state, tmp / "loop"));
    EXPECT_EQ(state->status_text, kNoSave);
    EXPECT_EQ(everything(), before);

    // A save chosen through the links is found; the looping link inside it is refused by name,
    // and nothing is backed up or changed.
    make_save(tmp / "loop", "looped");
    // Taken again because `make_save` has just added files; the earlier snapshot would no longer
    // match.
    before = everything();
    apply_outcome(*state, import_save(*state, tmp / "loop" / "again" / "again"));
    EXPECT_EQ(state->status_text,
              "That save holds a link, again: only what lies inside the chosen folder is "
              "imported, so nothing was.");
    EXPECT_FALSE(state->status_ok);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(tree(userdata()), previous);
}

TEST_F(SaveImport, RefusedWhileAGameRuns) {
    make_current_save();
    make_save(tmp / "chosen", "new");
    // The import is passed as a callable so that the helper can run it itself. The success line
    // checked afterwards shows that its last run was let through.
    expect_refused_while_a_game_runs(
        [&] { apply_outcome(*state, import_save(*state, tmp / "chosen")); }, kCloseGame);
    EXPECT_EQ(state->status_text, kImported);
}

// The new save is put in place whole: a folder that held a save file's name in the old one goes
// with the old save, never leaving a save two parts new and one part old.
TEST_F(SaveImport, AFolderInASaveFilesPlaceGoesWithTheOldSave) {
    make_current_save();
    // The file has to go first, since a folder of the same name cannot be made while it is there.
    fs::remove(userdata("save/Player.sav"));
    write_file(userdata("save/Player.sav/inside"), "in the way");
    auto previous = tree(userdata());
    make_save(tmp / "chosen", "new");

    apply_outcome(*state, import_save(*state, tmp / "chosen"));

    EXPECT_EQ(state->status_text, kImported);
    EXPECT_TRUE(state->status_ok);
    EXPECT_EQ(tree(before_import()), previous);
    EXPECT_EQ(read_text(userdata("save/Map.sav")), "map new");
    EXPECT_EQ(read_text(userdata("save/Pimlet.sav")), "pimlet new");
    EXPECT_EQ(read_text(userdata("save/Player.sav")), "player new");
    EXPECT_FALSE(fs::exists(userdata("save/only_old")));
    EXPECT_EQ(read_text(userdata("other.dat")), "other");
    EXPECT_EQ(state->backups.size(), 1u);  // refreshed

    // Restoring the backup brings the previous save back whole.
    apply_outcome(*state, restore_backup(*state, before_import()));
    // `previous` was taken with Player.sav as a folder, so the restore has to bring back that
    // folder in place of the imported file.
    EXPECT_EQ(tree(userdata()), previous);
}

TEST_F(SaveImport, AFailedBackupStopsTheImport) {
    make_current_save();
    make_save(tmp / "chosen", "new");
    // No folder can be made below a regular file, so the backup cannot be written.
    write_file(p().saves_dir, "a file where the backups folder would go");
    auto before = everything();
    apply_outcome(*state, import_save(*state, tmp / "chosen"));
    // No backup holds the save, so the line does not send the player there.
    EXPECT_EQ(state->status_text, "The save could not be backed up: nothing was changed.");
    EXPECT_FALSE(state->status_ok);
    EXPECT_EQ(everything(), before);
}

TEST_F(SaveImport, ASaveThatOverlapsTheCurrentOneIsRefused) {
    make_current_save();
    // An import from here would read from the very folder it is replacing. The build folder is the
    // opposite case: it encloses the current save.
    make_save(userdata("save/kept_copy"), "copy");
    make_save(p().build_dir, "around the installation");
    auto before = everything();
    for (const fs::path& chosen :
         {userdata(), userdata("save"), userdata("save/kept_copy"), p().build_dir, p().port_dir}) {
        SCOPED_TRACE(platform::path_to_utf8(chosen));
        apply_outcome(*state, import_save(*state, chosen));
        EXPECT_EQ(state->status_text, "That folder overlaps the current save: choose another one.");
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(everything(), before);
    }

    // Not even made yet, the save folder would be inside the chosen one.
    fs::remove_all(userdata());
    apply_outcome(*state, import_save(*state, p().build_dir));
    EXPECT_EQ(state->status_text, "That folder overlaps the current save: choose another one.");
    EXPECT_FALSE(fs::exists(userdata()));
}

}  // namespace
