// Putting a backup back in place of the save.
#pragma once

#include <filesystem>
#include <optional>

#include "saves/save_progress.h"

struct LauncherState;

// Puts a backup in place of `userdata`, after backing up the current one ("before_restore").
// The result goes to status_text / status_ok; ends with refresh_state.
void restore_backup(LauncherState& state, const std::filesystem::path& backup);

// The part of the restore that needs the launcher's state (the game must not run); nullopt
// when it refused, with the line set. The job is the rest: files only.
std::optional<SaveJob> prepare_restore(LauncherState& state, const std::filesystem::path& backup);
