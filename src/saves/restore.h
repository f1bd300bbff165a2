// Putting a backup back in place of the save.
#pragma once

#include <filesystem>
#include <optional>

#include "saves/save_progress.h"

struct LauncherState;

// Puts a backup in place of `userdata`, after backing up the current one ("before_restore"),
// in place. The outcome's line says how it went; it asks for a refresh.
Outcome restore_backup(LauncherState& state, const std::filesystem::path& backup);

// The part of the restore that needs the launcher's state (the game must not run): the refusal,
// or the job, which is the rest: files only.
SavePlan prepare_restore(LauncherState& state, const std::filesystem::path& backup);
