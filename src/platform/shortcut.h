// Shell links that a setup program asks for: the user's desktop and Start-menu folders, and one
// link file. Windows writes a .lnk through the shell's COM link object; POSIX writes a
// freedesktop .desktop entry with the same fields.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

enum class LinkFolder { Desktop, Programs };

// All fields UTF-8.
struct ShellLink {
    std::string target;
    std::string working_dir;
    std::string description;
    std::string icon;  // empty: the link shows the target's own icon
};

// Makes the calling thread ready for the two calls below (COM, apartment-threaded, on Windows).
void begin_shell_links();

// The user's folder of that kind; nullopt when the system has none.
std::optional<std::filesystem::path> link_folder(LinkFolder which);

// Writes the link file, replacing one of the same name. False when it was not saved.
bool save_shell_link(const std::filesystem::path& link_path, const ShellLink& link);

}  // namespace platform
