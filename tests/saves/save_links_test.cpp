// The player's folders in the shapes a synced save gives them: `userdata/save` or `userdata` a
// link to a folder elsewhere. Backups hold the files behind the link; imports and restores put
// their change behind it and leave the link as it is. And what a chosen folder may hold: links
// and the launcher's own names are refused by name, before anything is backed up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "menu/outcome.h"
#include "platform/fs.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/restore.h"
#include "saves/save_import.h"
#include "saves/save_tree.h"

namespace {

namespace fs = std::filesystem;
using test_support::kStamp;
using test_support::read_text;
using test_support::tree;
using test_support::write_file;

class SaveLinks : public test_support::SaveTree {
  protected:
    // The save, with a face paint and a file of its own mode, in `folder`.
    static void make_save(const fs::path& folder, const std::string& tag) {
        for (const char* name : {"Map.sav", "Pimlet.sav", "Player.sav"})
            write_file(folder / name, tag + " " + name);
        write_file(folder / "Ugc" / "UgcFacePaint001.canvas.zs", tag + " paint");
    }
    // Makes `link` a link to `target`; false where this system cannot make one.
    static bool link_folder(const fs::path& target, const fs::path& link) {
        std::error_code ec;
        fs::create_directories(link.parent_path(), ec);
        fs::create_directory_symlink(target, link, ec);
        return !ec;
    }
    static fs::perms mode(const fs::path& path) { return fs::status(path).permissions(); }
};

enum class Linked { Save, Userdata };
enum class Operation { Backup, Import, Restore };

TEST_F(SaveLinks, TheChangeGoesBehindTheLinkAndTheBackupHoldsItsFiles) {
    const struct {
        const char* name;
        Linked linked;
        Operation op;
        const char* line;   // empty: make_backup's answer is checked
        const char* kind;   // of the backup the operation makes
        const char* after;  // the tag the save behind the link holds afterwards
    } rows[] = {
        {"backup, linked save", Linked::Save, Operation::Backup, "", "", "old"},
        {"backup, linked userdata", Linked::Userdata, Operation::Backup, "", "", "old"},
        {"import, linked save", Linked::Save, Operation::Import,
         "Save imported. Your previous save is in the backups.", "_before_import", "new"},
        {"import, linked userdata", Linked::Userdata, Operation::Import,
         "Save imported. Your previous save is in the backups.", "_before_import", "new"},
        {"restore, linked save", Linked::Save, Operation::Restore,
         "Save restored. Your previous save is in the backups.", "_before_restore", "older"},
        {"restore, linked userdata", Linked::Userdata, Operation::Restore,
         "Save restored. Your previous save is in the backups.", "_before_restore", "older"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(userdata());
        fs::remove_all(p().saves_dir);
        fs::remove_all(tmp / "synced");
        const fs::path synced = tmp / "synced" / "userdata";
        make_save(synced / "save", "old");
        write_file(synced / "settings.dat", "settings");
        fs::permissions(synced / "save" / "Player.sav",
                        fs::perms::owner_read | fs::perms::group_read);
        const bool linked = row.linked == Linked::Save
                                ? link_folder(synced / "save", userdata("save"))
                                : link_folder(synced, userdata());
        if (!linked) GTEST_SKIP() << "no folder links here";
        const auto before = tree(synced / "save");
        [[maybe_unused]] const fs::perms player_mode = mode(synced / "save" / "Player.sav");
        make_save(tmp / "chosen", "new");
        const fs::path older = saves("backup_20250101_000000");
        make_save(older / "save", "older");
        write_file(older / "settings.dat", "older settings");

        switch (row.op) {
            case Operation::Backup:
                EXPECT_TRUE(make_backup(""));
                break;
            case Operation::Import:
                apply_outcome(*state, import_save(*state, tmp / "chosen"));
                break;
            case Operation::Restore:
                apply_outcome(*state, restore_backup(*state, older));
                break;
        }
        if (*row.line) {
            EXPECT_EQ(state->status_text, row.line);
            EXPECT_TRUE(state->status_ok);
        }
        // The link is still the link, and the save it names holds the result.
        const fs::path link = row.linked == Linked::Save ? userdata("save") : userdata();
        EXPECT_EQ(platform::entry_info(link).kind, platform::EntryKind::Link);
        EXPECT_EQ(read_text(synced / "save" / "Map.sav"), std::string(row.after) + " Map.sav");
        EXPECT_EQ(read_text(synced / "save" / "Ugc" / "UgcFacePaint001.canvas.zs"),
                  std::string(row.after) + " paint");
        // The backup holds the files as they were, byte for byte and with their modes.
        const fs::path backup = saves(std::string(kStamp) + row.kind);
        EXPECT_EQ(platform::entry_info(backup / "save").kind, platform::EntryKind::Folder);
        EXPECT_EQ(tree(backup / "save"), before);
        if (row.linked == Linked::Userdata) {
            EXPECT_EQ(read_text(backup / "settings.dat"), "settings");
        }
#ifndef _WIN32
        EXPECT_EQ(mode(backup / "save" / "Player.sav"), player_mode);
#endif
        // Nothing of the launcher's is left beside the folders the links name.
        for (const fs::path& folder : {tmp / "synced", synced}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                EXPECT_TRUE(name == "userdata" || name == "save" || name == "settings.dat") << name;
            }
        }
        fs::permissions(synced / "save" / "Player.sav", fs::perms::owner_all);
    }
}

TEST_F(SaveLinks, AnImportTakesOnlyWhatLiesInsideTheChosenFolder) {
    const fs::path outside = tmp / "outside";
    write_file(outside / "secret.txt", "not the player's save");
    const struct {
        const char* name;
        const char* link;  // made inside the chosen save, to `outside` (or its file)
        const char* file;  // or a file (a folder when it ends in '/') of this name made there
        bool to_file;
        const char* line;
    } rows[] = {
        {"a link to a folder in Ugc", "Ugc/docs", nullptr, false,
         "That save holds a link, Ugc/docs: only what lies inside the chosen folder is "
         "imported, so nothing was."},
        {"a link to a file deeper down", "Ugc/deeper/secret.txt", nullptr, true,
         "That save holds a link, Ugc/deeper/secret.txt: only what lies inside the chosen "
         "folder is imported, so nothing was."},
        {"a save file that is a link", "Map.sav", nullptr, true,
         "That save holds a link, Map.sav: only what lies inside the chosen folder is "
         "imported, so nothing was."},
        {"a link beside the save files", "Extra", nullptr, false,
         "That save holds a link, Extra: only what lies inside the chosen folder is imported, "
         "so nothing was."},
        {"the commit record's name as a folder", nullptr, "VorrinLauncher.commit/x", false,
         "That save holds VorrinLauncher.commit, a name the launcher keeps for its own "
         "records: nothing was imported."},
        {"the commit record's name as an empty folder", nullptr, "VorrinLauncher.commit/", false,
         "That save holds VorrinLauncher.commit, a name the launcher keeps for its own "
         "records: nothing was imported."},
        {"the record's name in another case (one name on Windows)", nullptr,
         "vorrinlauncher.COMMIT/x", false,
         "That save holds vorrinlauncher.COMMIT, a name the launcher keeps for its own "
         "records: nothing was imported."},
        {"a made list's name", nullptr, "Ugc/VorrinLauncher.Commit.4000.made", false,
         "That save holds Ugc/VorrinLauncher.Commit.4000.made, a name the launcher keeps for "
         "its own records: nothing was imported."},
        {"the record's name deeper down", nullptr, "Ugc/VorrinLauncher.commit", false,
         "That save holds Ugc/VorrinLauncher.commit, a name the launcher keeps for its own "
         "records: nothing was imported."},
        {"the record's temporary", nullptr, "Ugc/VorrinLauncher.commit.4000.0.tmp", false,
         "That save holds Ugc/VorrinLauncher.commit.4000.0.tmp, a name the launcher keeps for "
         "its own records: nothing was imported."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(userdata());
        fs::remove_all(p().saves_dir);
        fs::remove_all(tmp / "chosen");
        make_save(userdata("save"), "old");
        make_save(tmp / "chosen", "new");
        fs::create_directories(tmp / "chosen" / "Ugc" / "deeper");
        if (row.link) {
            const fs::path at = tmp / "chosen" / row.link;
            fs::remove(at);
            std::error_code ec;
            if (row.to_file) {
                fs::create_symlink(outside / "secret.txt", at, ec);
            } else {
                fs::create_directory_symlink(outside, at, ec);
            }
            if (ec) continue;  // no links here (Wine): the e2e runs show them to the Windows build
        } else if (std::string(row.file).ends_with('/')) {
            fs::create_directories(tmp / "chosen" / row.file);
        } else {
            write_file(tmp / "chosen" / row.file, "made by hand");
        }
        const auto before = everything();
        apply_outcome(*state, import_save(*state, tmp / "chosen"));
        EXPECT_EQ(state->status_text, row.line);
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(everything(), before);  // nothing backed up, nothing changed
    }
}

// A linked save whose link names no folder (the synced drive is not there, a loop) is not
// backed up as if it were: no backup is made, and an import is refused with nothing changed.
TEST_F(SaveLinks, ALinkThatNamesNoSaveIsNotBackedUp) {
    const struct {
        const char* name;
        bool loop;
    } rows[] = {{"a link to a folder that is gone", false}, {"a link to itself", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(userdata());
        fs::remove_all(p().saves_dir);
        write_file(userdata("settings.dat"), "settings");
        if (!link_folder(row.loop ? userdata("save") : tmp / "unmounted drive" / "save",
                         userdata("save")))
            GTEST_SKIP() << "no folder links here";
        make_save(tmp / "chosen", "new");
        EXPECT_FALSE(make_backup(""));
        apply_outcome(*state, import_save(*state, tmp / "chosen"));
        EXPECT_EQ(state->status_text,
                  platform::path_to_utf8(userdata("save")) +
                      " is a link that leads to no folder (the folder it names may be on a drive "
                      "that is not there): nothing was imported.");
        EXPECT_FALSE(state->status_ok);
        // A tree with a loop cannot be walked: what is there is asked for by name.
        std::error_code ec;
        EXPECT_TRUE(!fs::exists(p().saves_dir, ec) || fs::is_empty(p().saves_dir, ec));
        EXPECT_EQ(read_text(userdata("settings.dat")), "settings");
        EXPECT_EQ(platform::entry_info(userdata("save")).kind, platform::EntryKind::Link);
        EXPECT_EQ(platform::list_folder(userdata()).value_or(std::vector<fs::path>{}).size(), 2u);
    }
}

// Something the launcher did not make where it keeps its record (a folder, a player's file)
// stops the import before the backup, with a line that names it; it stays as it is.
TEST_F(SaveLinks, WhatStandsInTheRecordsPlaceIsNamedBeforeAnyBackup) {
    const fs::path in_place = p().userdata_dir / "VorrinLauncher.commit";
    const struct {
        const char* name;
        const char* file;  // made at the record's name: a folder when it ends in '/'
    } rows[] = {
        {"an empty folder", "/"},
        {"a folder with a file", "/notes.txt"},
        {"a player's file", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(userdata());
        fs::remove_all(p().saves_dir);
        make_save(userdata("save"), "old");
        make_save(tmp / "chosen", "new");
        if (std::string(row.file) == "/") {
            fs::create_directories(in_place);
        } else {
            write_file(fs::path(in_place.string() + row.file), "the player's");
        }
        const auto before = everything();
        apply_outcome(*state, import_save(*state, tmp / "chosen"));
        EXPECT_EQ(state->status_text,
                  "Nothing was imported: " + platform::path_to_utf8(in_place) +
                      " stands where the launcher keeps its record of a change, and the "
                      "launcher did not make it. Move it elsewhere, then try again.");
        EXPECT_FALSE(state->status_ok);
        EXPECT_TRUE(everything() == before);  // 1 MB of file: not printed
    }
}

// A link in the current save where the new save has a folder of that name gives way to the
// new folder; what the link names stays as it was, and the backup holds the link.
TEST_F(SaveLinks, ALinkInTheCurrentSaveGivesWayToTheNewSavesFolder) {
    const fs::path outside = tmp / "synced paints";
    write_file(outside / "UgcFacePaint000.canvas.zs", "old paint");
    make_save(userdata("save"), "old");
    fs::remove_all(userdata("save/Ugc"));
    if (!link_folder(outside, userdata("save/Ugc"))) GTEST_SKIP() << "no folder links here";
    make_save(tmp / "chosen", "new");
    apply_outcome(*state, import_save(*state, tmp / "chosen"));
    EXPECT_EQ(state->status_text, "Save imported. Your previous save is in the backups.");
    EXPECT_EQ(platform::entry_info(userdata("save/Ugc")).kind, platform::EntryKind::Folder);
    EXPECT_EQ(tree(userdata("save/Ugc")),
              (std::map<std::string, std::string>{{"UgcFacePaint001.canvas.zs", "new paint"}}));
    EXPECT_EQ(tree(outside),
              (std::map<std::string, std::string>{{"UgcFacePaint000.canvas.zs", "old paint"}}));
    const fs::path backup = saves(std::string(kStamp) + "_before_import");
    EXPECT_EQ(platform::entry_info(backup / "save" / "Ugc").kind, platform::EntryKind::Link);
}

// The bound of what an import reads is the room on the disk: a save past it is refused before
// a byte is copied, whatever its size; a save of two gigabytes that fits is taken. The disk's
// answer comes from the tests' seam for the refusals.
TEST_F(SaveLinks, AnImportIsBoundByTheRoomOnTheDisk) {
    make_save(userdata("save"), "old");
    make_save(tmp / "chosen", "new");
    const fs::path big = tmp / "chosen" / "Ugc" / "big.bin";
    write_file(big, std::string(1 << 20, 'b'));
    const auto before = everything();
    struct Row {
        uint64_t free;  // past the 64 MB the disk keeps
        bool refused;
    };
    // The backup (under 1 KB of the old save) and the new save (1 MB and a few bytes) need
    // 65 MB and a few bytes.
    const Row rows[] = {{0, true}, {1 << 20, true}, {(1 << 20) + (1 << 16), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.free);
        platform::set_available_bytes_for_tests((uint64_t{64} << 20) + row.free);
        apply_outcome(*state, import_save(*state, tmp / "chosen"));
        platform::set_available_bytes_for_tests(std::nullopt);
        if (!row.refused) break;
        EXPECT_EQ(state->status_text,
                  "The disk has no room for that save: the backup and the new save need 66 MB "
                  "and " +
                      std::to_string((row.free >> 20) + 64) +
                      " MB are free. Nothing was imported.");
        EXPECT_FALSE(state->status_ok);
        EXPECT_TRUE(everything() == before);  // 1 MB of file: not printed
    }
    EXPECT_EQ(state->status_text, "Save imported. Your previous save is in the backups.");
    EXPECT_TRUE(read_text(userdata("save/Ugc/big.bin")) == std::string(1 << 20, 'b'));

    // Two gigabytes, past the fixed bound imports once had (a sparse file: one byte written).
    // It meets a saves folder that is a file, so its backup fails: that line, and not the
    // size's, shows the bound let it through, without copying it.
    {
        std::ofstream out(big, std::ios::binary | std::ios::trunc);
        out.seekp(static_cast<std::streamoff>((uint64_t{2} << 30) - 1));
        out.put('x');
        ASSERT_TRUE(out.good());
    }
    ASSERT_EQ(fs::file_size(big), uint64_t{2} << 30);
    if (platform::available_bytes(tmp.path()).value_or(0) < (uint64_t{5} << 30))
        GTEST_SKIP() << "under 5 GB free here";
    fs::remove_all(p().saves_dir);
    write_file(p().saves_dir, "not a folder");
    apply_outcome(*state, import_save(*state, tmp / "chosen"));
    EXPECT_EQ(state->status_text, "The save could not be backed up: nothing was changed.");
    EXPECT_EQ(read_text(userdata("save/Map.sav")), "new Map.sav");
}

}  // namespace
