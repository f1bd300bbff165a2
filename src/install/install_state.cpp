/*
 * Derives the install status from marker files in the work, port and build folders. A game counts
 * as installed when its build files exist and state.json does not, while the update check compares
 * version.txt with the version recorded in install_state.json. The main program is looked up
 * separately, and the folder check builds on that lookup.
 */
#include "install/install_state.h"

#include <optional>
#include <system_error>

#include "base/json.h"
#include "base/paths.h"
#include "base/state.h"
#include "platform/fs.h"

namespace fs = std::filesystem;

bool build_present() {
    const PathSet& p = paths();
    return platform::is_file(p.native_exe) &&
           platform::is_file(join_path(p.work_dir, "vorrin_game.dll"));
}

bool game_installed() {
    return build_present() && !install_unfinished();
}

bool scripts_present() {
    return platform::is_file(join_path(join_path(paths().port_dir, "scripts"), "install.py"));
}

fs::path locate_game_main(const LauncherState& state) {
    fs::path exefs = join_path(state.game_folder, "exefs");
    fs::path direct = join_path(exefs, "main.elf");
    if (platform::is_file(direct)) return direct;
    // Without a raw main there is nothing to look up among the converted copies, so the missing
    // direct path is returned.
    if (!platform::is_file(join_path(exefs, "main"))) return direct;

    // The dump holds the console's own program: the newest converted one in binaries wins.
    std::optional<fs::path> chosen;
    fs::file_time_type chosen_time = fs::file_time_type::min();
    std::error_code ec;
    // With an error code, a missing binaries folder skips the loop instead of throwing, and direct
    // is returned below.
    fs::directory_iterator it(join_path(paths().build_dir, "binaries"), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        fs::path candidate = join_path(it->path(), "main.elf");
        if (!platform::is_file(candidate)) continue;
        fs::file_time_type t =
            platform::last_write_time(candidate).value_or(fs::file_time_type::min());
        // Testing chosen first lets a file with an unreadable time, counted as min(), still win
        // when nothing else was found.
        if (!chosen || t > chosen_time) {
            chosen = candidate;
            chosen_time = t;
        }
    }
    return chosen.value_or(direct);
}

bool game_folder_usable(const LauncherState& state) {
    return platform::is_file(locate_game_main(state)) &&
           platform::is_directory(join_path(state.game_folder, "romfs"));
}

bool install_unfinished() {
    return platform::is_file(join_path(paths().build_dir, "state.json"));
}

std::string read_scripts_version() {
    std::string line = platform::read_file_prefix(join_path(paths().port_dir, "version.txt"), 63)
                           .value_or(std::string());
    // The explicit length 2 keeps the NUL in the search set; the literal alone would end before
    // it.
    size_t cut = line.find_first_of(std::string_view("\n\0", 2));
    if (cut != std::string::npos) line.resize(line[cut] == '\n' ? cut + 1 : cut);
    while (!line.empty()) {
        char c = line.back();
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ') break;
        line.pop_back();
    }
    return line;
}

bool install_needs_update() {
    std::string version = read_scripts_version();
    if (version.empty()) return false;
    std::string state_text = platform::read_file(join_path(paths().build_dir, "install_state.json"))
                                 .value_or(std::string());
    if (state_text.empty() || !scripts_present()) return false;
    JsonValue state_json = parse_json(state_text);
    const JsonValue& built = state_json.member("version");
    // A recorded version that is not a string counts as different, so the answer is then true.
    return !(built.kind == JsonValue::Kind::String && built.text == version);
}
