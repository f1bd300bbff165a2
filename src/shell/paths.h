// The folders and files of an installation, all found from the launcher's own location:
// <port>/build/work/VorrinLauncher.exe. Resolved once, before SDL starts; read-only after.
#pragma once

#include <concepts>
#include <filesystem>
#include <string>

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

// The separator join_path writes: '\' on Windows, '/' elsewhere. Both are read everywhere.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Pure text rules on UTF-8 paths, the same on every platform except for the separator written.
std::string join_path(std::string_view left, std::string_view right,
                      char separator = kPathSeparator);
std::string parent_path(std::string_view path);

// The same rules on native paths (a template only so that text arguments pick the overloads above).
std::filesystem::path join_native(const std::filesystem::path& left, std::string_view right);
std::filesystem::path parent_native(const std::filesystem::path& path);
template <class P>
requires std::same_as<P, std::filesystem::path> P join_path(const P& left, std::string_view right) {
    return join_native(left, right);
}
template <class P>
requires std::same_as<P, std::filesystem::path> P parent_path(const P& path) {
    return parent_native(path);
}

// Fills the process-wide PathSet from the running program's own path.
// False when the system cannot say where the launcher is: nothing is resolved then.
bool resolve_paths();
// Fills it from a given launcher path (tests, and resolve_paths itself).
void resolve_paths_from(const std::filesystem::path& launcher_exe);
// Computes a PathSet without touching the process-wide one.
PathSet make_path_set(const std::filesystem::path& launcher_exe);

const PathSet& paths();
