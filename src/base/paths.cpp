/*
 * Derives the installation's paths from the launcher's location, climbing three parents and
 * joining fixed names below them, and keeps one process-wide result that must be resolved before
 * paths() is useful.
 */
#include "base/paths.h"

#include "platform/fs.h"

namespace {

PathSet g_paths;

}  // namespace

PathSet make_path_set(const std::filesystem::path& launcher_exe) {
    PathSet p;
    p.launcher_exe = launcher_exe;
    p.work_dir = parent_path(launcher_exe);
    p.build_dir = parent_path(p.work_dir);
    p.port_dir = parent_path(p.build_dir);
    auto config = join_path(p.build_dir, "config");
    p.graphics_ini = join_path(config, "graphics.ini");
    p.controllers_ini = join_path(config, "controllers.ini");
    p.launcher_ini = join_path(config, "launcher.ini");
    p.userdata_dir = join_path(p.build_dir, "userdata");
    p.saves_dir = join_path(p.build_dir, "saves");
    p.shader_cache_dir = join_path(join_path(p.build_dir, "cache"), "shaders");
    p.native_exe = join_path(p.work_dir, "vorrin_native.exe");
    p.play_exe = join_path(p.work_dir, "vorrin_play.exe");
    return p;
}

void resolve_paths_from(const std::filesystem::path& launcher_exe) {
    g_paths = make_path_set(launcher_exe);
}

bool resolve_paths() {
    std::filesystem::path own = platform::own_executable_path();
    // On failure g_paths keeps what it held before.
    if (own.empty()) return false;
    resolve_paths_from(own);
    return true;
}

// Gives a reference to the shared set itself: its fields are empty until a resolve, and a later
// resolve shows through it.
const PathSet& paths() {
    return g_paths;
}
