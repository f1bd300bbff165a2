// The folders and files of an installation, all found from the launcher's own location:
// <port>/build/work/VorrinLauncher.exe. Resolved once, before SDL starts; read-only after.
#pragma once

#include <filesystem>

#include "platform/path_join.h"

struct PathSet {
    std::filesystem::path launcher_exe;
    std::filesystem::path work_dir;
    std::filesystem::path build_dir;
    std::filesystem::path port_dir;
    std::filesystem::path graphics_ini;
    std::filesystem::path controllers_ini;
    std::filesystem::path launcher_ini;
    std::filesystem::path userdata_dir;
    std::filesystem::path saves_dir;
    std::filesystem::path shader_cache_dir;
    std::filesystem::path native_exe;
    std::filesystem::path play_exe;
};

// Fills the process-wide PathSet from the running program's own path.
// False when the system cannot say where the launcher is: nothing is resolved then.
bool resolve_paths();
// Fills it from a given launcher path (tests, and resolve_paths itself).
void resolve_paths_from(const std::filesystem::path& launcher_exe);
// Computes a PathSet without touching the process-wide one.
PathSet make_path_set(const std::filesystem::path& launcher_exe);

const PathSet& paths();
