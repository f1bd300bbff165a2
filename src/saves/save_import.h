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
// userdata/save, in place. Refused while any copy of the game runs. The outcome's line says
// how it went (ok only when the whole save is in place); it asks for a refresh once anything
// may have changed.
Outcome import_save(LauncherState& state, const std::filesystem::path& folder);

// The part of the import that needs the launcher's state or says no at once (the game runs, no
// save there, a folder that overlaps the save): the refusal, or the job, which is the rest:
// files only.
SavePlan prepare_save_import(LauncherState& state, const std::filesystem::path& folder);
