/*
 * Runs windowless_import over a table of unattended requests and compares the line and the done
 * flag that come back. The rows share one launcher state and one save tree, so their order
 * matters: the avatar file meets no island because no folder has been imported yet, and the last
 * row has a previous save to back up because the row before it made one.
 */
#include "shell/windowless_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/text.h"
#include "saves/save_tree.h"
#include "shell/command_line.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::write_file;

class WindowlessImport : public test_support::SaveTree {
  protected:
    std::string in_tmp(const char* name) const { return platform::path_to_utf8(tmp / name); }
};

TEST_F(WindowlessImport, GivesTheLineOfTheImportAskedFor) {
    write_file(tmp / "chosen" / "Map.sav", "map new");
    write_file(tmp / "chosen" / "Pimlet.sav", "pimlet new");
    write_file(tmp / "chosen" / "Player.sav", "player new");
    fs::create_directories(tmp / "empty");
    write_file(tmp / "empty.pimlet", "");
    // Not empty, so it gets past the complaint that empty.pimlet draws, and the missing island is
    // what stops it.
    write_file(tmp / "pimlet.vkp", std::string(161, '\x01'));

    struct Row {
        const char* name;
        std::optional<std::string> folder;
        std::optional<std::string> pimlet_file;
        std::optional<std::string> line;
        bool done;
        bool game_runs = false;
    } rows[] = {
        {"no import asked for", std::nullopt, std::nullopt, std::nullopt, true},
        {"a folder without a save", in_tmp("empty"), std::nullopt,
         "No save there: the folder needs Map.sav, Pimlet.sav and Player.sav.", false},
        {"an avatar file that cannot be read", std::nullopt, in_tmp("empty.pimlet"),
         "That file is empty or cannot be read.", false},
        {"an avatar file into an island without residents", std::nullopt, in_tmp("pimlet.vkp"),
         "No island to import into yet: play once and save first.", false},
        {"a save folder while the game runs", in_tmp("chosen"), std::nullopt,
         "Close the game before importing a save.", false, true},
        {"a save folder", in_tmp("chosen"), std::nullopt, "Save imported.", true},
        {"a save folder over a save", in_tmp("chosen"), std::nullopt,
         "Save imported. Your previous save is in the backups.", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowOptions options;
        options.headless = row.folder || row.pimlet_file;
        options.import_folder = row.folder;
        options.pimlet_file = row.pimlet_file;
        options.pimlet_slot = 3;
        // A set process record is what counts as a running game here; it is cleared after the row,
        // or the imports that follow would be refused too.
        if (row.game_runs) state->game_process = platform::ProcessRecord::not_owning(1);
        std::optional<WindowlessOutcome> got = windowless_import(*state, options);
        // No outcome at all and a row without a line both become nullopt, so the first row checks
        // that nothing was asked for; its done value is never compared.
        EXPECT_EQ(got ? std::optional(got->line) : std::nullopt, row.line);
        if (got) {
            EXPECT_EQ(got->done, row.done);
        }
        state->game_process = {};
    }
    EXPECT_EQ(read_text(userdata("save/Player.sav")), "player new");
}

}  // namespace
