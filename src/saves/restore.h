// Putting a backup back in place of the save.
#pragma once

#include <filesystem>

struct LauncherState;

// Puts a backup in place of `userdata`, after backing up the current one ("before_restore").
// The result goes to status_text / status_ok; ends with refresh_state.
void restore_backup(LauncherState& state, const std::filesystem::path& backup);
