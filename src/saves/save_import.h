// Importing a whole save (Map.sav, Pimlet.sav, Player.sav and its subfolders) found in a folder
// the user chose, in place of userdata/save.
#pragma once

#include <filesystem>
#include <optional>

#include "saves/save_progress.h"

struct LauncherState;

// The folder at or below `folder` (at most `depth` levels down) that holds the three save files
// as regular files: `folder` itself when it holds them, else the one whose Pimlet.sav was
// written last (the first found on equal times). Empty when there is none.
std::filesystem::path find_save_folder(const std::filesystem::path& folder, int depth);

// Backs up `userdata` ("before_import") and puts the save found in `folder` in place of
// userdata/save. Refused while any copy of the game runs. The result goes to status_text /
// status_ok; refresh_state runs once anything may have changed.
void import_save(LauncherState& state, const std::filesystem::path& folder);

// The part of the import that needs the launcher's state or says no at once (the game runs, no
// save there, a folder that overlaps the save); nullopt when it refused, with the line set.
// The job is the rest: files only.
std::optional<SaveJob> prepare_save_import(LauncherState& state,
                                           const std::filesystem::path& folder);
