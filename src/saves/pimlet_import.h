// Importing an avatar (.vkp) file into a resident slot of the save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "saves/save_progress.h"

struct LauncherState;

// Reads and converts the file; on success lists the residents, and the outcome opens the target
// page (5). A refusal is the outcome's line.
Outcome begin_pimlet_import(LauncherState& state, const std::filesystem::path& file);
// Replaces the resident in `slot` with the chosen avatar, after a backup, in place.
Outcome import_pimlet(LauncherState& state, uint32_t slot, const std::string& resident_name);

// The part of the replacement that needs the launcher's state (the game must not run, a file
// must have been read): the refusal, or the job, which is the rest: files only, with copies of
// the avatar and its names.
SavePlan prepare_pimlet_import(LauncherState& state, uint32_t slot,
                               const std::string& resident_name);
