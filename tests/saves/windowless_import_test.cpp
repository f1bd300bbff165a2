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

    struct Row {
        const char* name;
        std::optional<std::string> folder;
        std::optional<std::string> pimlet_file;
        std::optional<std::string> line;
        bool game_runs = false;
    } rows[] = {
        {"no import asked for", std::nullopt, std::nullopt, std::nullopt},
        {"a folder without a save", in_tmp("empty"), std::nullopt,
         "No save there: the folder needs Map.sav, Pimlet.sav and Player.sav."},
        {"an avatar file that cannot be read", std::nullopt, in_tmp("empty.pimlet"),
         "That file is empty or cannot be read."},
        {"a save folder while the game runs", in_tmp("chosen"), std::nullopt,
         "Close the game before importing a save.", true},
        {"a save folder", in_tmp("chosen"), std::nullopt, "Save imported."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowOptions options;
        options.headless = row.folder || row.pimlet_file;
        options.import_folder = row.folder;
        options.pimlet_file = row.pimlet_file;
        options.pimlet_slot = 3;
        if (row.game_runs) state->game_process = platform::ProcessRecord::not_owning(1);
        EXPECT_EQ(windowless_import_line(*state, options), row.line);
        state->game_process = {};
    }
    EXPECT_EQ(read_text(userdata("save/Player.sav")), "player new");
}

}  // namespace
