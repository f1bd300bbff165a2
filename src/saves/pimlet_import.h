// Importing an avatar (.vkp) file into a resident slot of the save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "saves/save_progress.h"

struct LauncherState;

// Reads and converts the file; on success lists the residents and opens the target page (5).
void begin_pimlet_import(LauncherState& state, const std::filesystem::path& file);
// Replaces the resident in `slot` with the chosen avatar, after a backup.
void import_pimlet(LauncherState& state, uint32_t slot, const std::string& resident_name);

// The part of the replacement that needs the launcher's state (the game must not run, a file
// must have been read); nullopt when it refused, with the line set. The job is the rest: files
// only, with copies of the avatar and its names.
std::optional<SaveJob> prepare_pimlet_import(LauncherState& state, uint32_t slot,
                                             const std::string& resident_name);
