#include "saves/backups.h"

#include "menu/pages.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "menu/pages.h"
#include "platform/files.h"
#include "platform/fs.h"
#include "platform/local_time.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "shell/paths.h"
#include "shell/state.h"

namespace fs = std::filesystem;

namespace {

const char kRestoreFailed[] = "The restore failed: your previous save is in the backups.";

}  // namespace

// [SECTION] Measuring and listing

FolderMeasure measure_folder(const fs::path& folder) {
    FolderMeasure m;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        std::optional<platform::FileInfo> info = platform::file_info(it->path());
        if (!info || !info->is_regular) continue;
        m.bytes += static_cast<int64_t>(info->size);
        m.newest_write_time = std::max(m.newest_write_time, info->write_time);
    }
    return m;
}

std::string format_file_time(uint64_t file_time) {
    int64_t units = static_cast<int64_t>(file_time - platform::kFileTimeOfUnixEpoch);
    int64_t seconds = units / static_cast<int64_t>(platform::kFileTimeUnitsPerSecond);
    return platform::format_local_time("%b %d, %H:%M", seconds, 32);
}

std::vector<fs::path> subfolders(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec)) found.push_back(it->path());
    }
    return found;
}

std::vector<fs::path> list_backups(const fs::path& saves_dir) {
    std::vector<fs::path> backups;
    for (const fs::path& folder : subfolders(saves_dir)) {
        std::string name = platform::path_to_utf8(folder.filename());
        if (name.size() >= 7 && name.starts_with("backup_")) backups.push_back(folder);
    }
    // The names carry the stamp, so the newest comes first; of two with the same stamp the one
    // with a kind (the longer name) comes first.
    std::sort(backups.begin(), backups.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() > b.native(); });
    return backups;
}

int32_t count_line_feeds(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    int32_t count = 0;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        count += static_cast<int32_t>(std::count(buffer, buffer + in.gcount(), '\n'));
    }
    return count;
}

// [SECTION] Copies, backups and restore

bool copy_folder_contents(const fs::path& source, const fs::path& destination) {
    if (!platform::create_directories(destination)) return false;
    // "All entries" of a missing folder matches nothing, which the shell may report as a
    // success; an empty folder has nothing to copy, which it may report as a failure.
    std::error_code ec;
    if (!fs::is_directory(source, ec)) return false;
    if (fs::is_empty(source, ec) && !ec) return true;
    return platform::shell_file_operation(platform::ShellOperation::Copy, join_path(source, "*"),
                                          destination);
}

bool make_backup(std::string_view kind) {
    const PathSet& p = paths();
    if (!platform::is_directory(p.userdata_dir)) return false;
    std::string name =
        platform::format_local_time("backup_%Y%m%d_%H%M%S", platform::unix_now(), 64);
    if (name.empty()) return false;
    if (!kind.empty()) {
        name += "_";
        name += kind;
    }
    // A second backup in the same second gets a folder of its own: copying into the first one
    // would overwrite the older save it holds.
    fs::path folder = join_path(p.saves_dir, name);
    for (int n = 2; platform::is_directory(folder); ++n) {
        folder = join_path(p.saves_dir, name + "_" + std::to_string(n));
    }
    return copy_folder_contents(p.userdata_dir, folder);
}

void clear_save_journal() {
    std::vector<fs::path> doomed;
    std::error_code ec;
    fs::directory_iterator it(paths().userdata_dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = platform::path_to_utf8(it->path().filename());
        if (name == "save.commit" || name.starts_with("save.journal."))
            doomed.push_back(it->path());
    }
    for (const fs::path& entry : doomed) {
        std::error_code remove_ec;
        fs::remove_all(entry, remove_ec);
    }
}

void restore_backup(LauncherState& state, const fs::path& backup) {
    const PathSet& p = paths();
    bool ok = false;
    // A backup that has gone since the list was read would leave an empty `userdata` behind.
    if (platform::is_directory(backup) &&
        (!platform::is_directory(p.userdata_dir) || make_backup("before_restore"))) {
        platform::shell_file_operation(platform::ShellOperation::Delete, p.userdata_dir, {});
        ok = copy_folder_contents(backup, p.userdata_dir);
    }
    state.status_ok = ok;
    state.status_text =
        ok ? "Save restored. Your previous save is in the backups." : kRestoreFailed;
    refresh_state(state);
}

// [SECTION] The state refresh

void refresh_state(LauncherState& state) {
    const PathSet& p = paths();

    std::string game = state.launcher_ini.get("game", "");
    state.game_folder =
        game.empty() ? join_path(p.build_dir, "dump") : platform::utf8_to_path(game);

    state.save_bytes = 0;
    state.save_date_text.clear();
    if (platform::is_directory(p.userdata_dir)) {
        FolderMeasure m = measure_folder(p.userdata_dir);
        state.save_bytes = m.bytes;
        if (m.bytes != 0) state.save_date_text = format_file_time(m.newest_write_time);
    }

    state.backups = list_backups(p.saves_dir);
    state.shader_pair_count = count_line_feeds(join_path(p.shader_cache_dir, "pairs.txt"));

    state.controller_name.clear();
    int count = 0;
    SDL_JoystickID* pads = SDL_GetGamepads(&count);
    if (pads && count > 0) {
        const char* name = SDL_GetGamepadNameForID(pads[0]);
        if (name) state.controller_name = name;
    }
    SDL_free(pads);

    rebuild_rows(state);
}
