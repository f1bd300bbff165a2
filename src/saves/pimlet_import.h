// Importing an avatar (.vkp) file into a resident slot of the save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct LauncherState;

// Reads and converts the file; on success lists the residents and opens the target page (5).
void begin_pimlet_import(LauncherState& state, const std::filesystem::path& file);
// Replaces the resident in `slot` with the chosen avatar, after a backup.
void import_pimlet(LauncherState& state, uint32_t slot, const std::string& resident_name);
