// Joining and splitting paths by the launcher's own rules: pure text on UTF-8 paths, the same on
// every platform except for the separator written.
#pragma once

#include <concepts>
#include <filesystem>
#include <string>
#include <string_view>

// The separator join_path writes: '\' on Windows, '/' elsewhere (path_join_win32.cpp,
// path_join_posix.cpp). Both are read everywhere.
extern const char kPathSeparator;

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
