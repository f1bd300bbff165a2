#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/fs.h"
#include "platform/shortcut.h"

namespace platform {

namespace {

std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> home_folder() {
    if (auto home = env_value("HOME")) return std::filesystem::path(*home);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
        return std::filesystem::path(entry->pw_dir);
    }
    return std::nullopt;
}

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
std::filesystem::path xdg_base(const char* variable, const std::filesystem::path& home,
                               const char* fallback) {
    if (auto value = env_value(variable); value && (*value)[0] == '/') return *value;
    return home / fallback;
}

// XDG_DESKTOP_DIR from user-dirs.dirs: a quoted "$HOME/..." or absolute path (the format that
// xdg-user-dirs-update writes); nullopt when the file does not set it.
std::optional<std::filesystem::path> desktop_from_user_dirs(const std::filesystem::path& file,
                                                            const std::filesystem::path& home) {
    if (!is_file(file)) return std::nullopt;  // a FIFO would never end
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 16, "XDG_DESKTOP_DIR=") != 0) {
            continue;
        }
        std::string value = line.substr(start + 16);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (value == "$HOME" || value == "$HOME/") return home;
        if (value.rfind("$HOME/", 0) == 0) return home / value.substr(6);
        if (!value.empty() && value[0] == '/') return std::filesystem::path(value);
    }
    return std::nullopt;
}

// A string value of a desktop entry: one line, its escapes as the format defines them.
std::string escape_value(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            // A leading space would be taken as part of the separator.
            case ' ':
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Exec takes a command line: the target as one quoted argument with its reserved characters
// escaped, so no part of it is read as a second argument or a field code.
std::string exec_argument(std::string_view target) {
    std::string out = "\"";
    for (char c : target) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

void begin_shell_links() {}

std::optional<std::filesystem::path> link_folder(LinkFolder which) {
    auto home = home_folder();
    if (!home) return std::nullopt;
    if (which == LinkFolder::Programs) {
        return xdg_base("XDG_DATA_HOME", *home, ".local/share") / "applications";
    }
    auto config = xdg_base("XDG_CONFIG_HOME", *home, ".config");
    auto desktop = desktop_from_user_dirs(config / "user-dirs.dirs", *home);
    std::filesystem::path folder = desktop ? *desktop : *home / "Desktop";
    // As on Windows, a desktop folder that does not exist is no folder.
    if (!platform::is_directory(folder)) return std::nullopt;
    return folder;
}

bool save_shell_link(const std::filesystem::path& link_path, const ShellLink& link) {
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Version=1.0\n"
          << "Name=" << escape_value(link_path.stem().string()) << "\n"
          << "Comment=" << escape_value(link.description) << "\n"
          << "Exec=" << escape_value(exec_argument(link.target)) << "\n"
          << "Path=" << escape_value(link.working_dir) << "\n";
    if (!link.icon.empty()) entry << "Icon=" << escape_value(link.icon) << "\n";
    entry << "Terminal=false\n";

    // Written beside the link and renamed over it, so an old link is replaced whole or kept.
    std::filesystem::path temp = link_path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << entry.str();
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    // Desktop environments start a launcher on the desktop only when it is executable.
    std::filesystem::permissions(
        temp,
        std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
            std::filesystem::perms::others_exec,
        ec);
    std::filesystem::rename(temp, link_path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return false;
    }
    return true;
}

}  // namespace platform
