#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <string_view>

#include "platform/process_snapshot.h"
#include "platform/text.h"

namespace platform {

namespace {

// The last element of a path in either separator: a program that Wine runs shows its Windows
// path as its first argument.
std::string_view last_element(std::string_view path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool matches(std::string_view name, const std::vector<std::string>& image_names) {
    for (const std::string& wanted : image_names) {
        if (equal_ignoring_ascii_case(name, wanted)) return true;
    }
    return false;
}

// /proc/<pid>/comm is cut at 15 bytes, so the program's own file (the exe link) is read, and
// its first argument where the link is not readable or does not say (another user, Wine).
bool process_matches(const std::string& pid, const std::vector<std::string>& image_names) {
    std::string base = "/proc/" + pid;
    char target[4096];
    ssize_t n = readlink((base + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string_view exe(target, static_cast<size_t>(n));
        constexpr std::string_view deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.substr(exe.size() - deleted.size()) == deleted) {
            exe.remove_suffix(deleted.size());
        }
        if (matches(last_element(exe), image_names)) return true;
    }
    std::ifstream cmdline(base + "/cmdline", std::ios::binary);
    std::string first;
    if (!std::getline(cmdline, first, '\0')) return false;
    return matches(last_element(first), image_names);
}

}  // namespace

bool any_process_named(const std::vector<std::string>& image_names) {
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (!found) {
        struct dirent* entry = readdir(proc);
        if (!entry) break;
        std::string_view name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) {
            continue;
        }
        found = process_matches(std::string(name), image_names);
    }
    closedir(proc);
    return found;
}

}  // namespace platform
