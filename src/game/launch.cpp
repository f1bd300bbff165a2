#include "game/launch.h"

#include <SDL3/SDL.h>

#include <string>

#include "base/outcome.h"
#include "base/paths.h"
#include "base/state.h"
#include "game/exit_verdict.h"
#include "game/release_page.h"
#include "install/install_state.h"
#include "install/pipeline.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/fs.h"
#include "platform/game_process.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "platform/process_snapshot.h"
#include "platform/text.h"
#include "saves/backups.h"

namespace fs = std::filesystem;

namespace {

// The path between double quotes, its own wide text unchanged (a quote cannot be in a Windows
// file name; POSIX spawns the argv itself).
std::wstring quoted(const fs::path& p) {
    return platform::quote_path(p);
}

void set_game_environment(const fs::path& game_folder) {
    platform::set_env("VESK_ROMFS", platform::path_to_utf8(join_path(game_folder, "romfs")));
    platform::set_env_ascii("VESK_ERROR_DIALOG", "0");
    platform::set_env_ascii("VESK_OS_CONSOLE_CORES", "1");
    platform::set_env_ascii("VESK_KEYBOARD_PLAYER", "1");
    platform::set_env_ascii("VESK_SHOW", "1");
    // A value the user set before starting the launcher wins.
    if (!platform::get_env("VESK_HITCH")) platform::set_env_ascii("VESK_HITCH", "300");
}

}  // namespace

void open_release_page() {
    // A build made without an address opens nothing.
    if (kReleasePage[0] != '\0') SDL_OpenURL(kReleasePage);
}

Outcome launch_game(LauncherState& state) {
    if (state.game_process.running()) return {};
    state.launch_error.clear();

    if (!game_installed() || install_needs_update()) {
        if (scripts_present()) return start_install_pipeline(state);
        open_release_page();
        return {};
    }
    if (!game_folder_usable(state)) {
        // The game starts once a usable folder is chosen.
        state.launch_after_folder_choice = true;
        Outcome choose;
        choose.chooser = ChooserKind::GameFolder;
        choose.chooser_location = platform::path_to_utf8(state.game_folder);
        return choose;
    }

    const PathSet& p = paths();
    if (!platform::copy_file_replacing(p.native_exe, p.play_exe) &&
        !platform::is_file(p.play_exe)) {
        state.launch_error = "could not copy the game's exe";
        return {};
    }

    // The game must not read a save that an interrupted change left half in place, nor write
    // into one whose change is still to be finished.
    if (settle_player_data().found == SettleFound::Stuck) {
        state.launch_error =
            "a change of the save that was cut short cannot be finished yet (close every program "
            "that uses the save)";
        return {};
    }
    set_game_environment(state.game_folder);
    const std::string stamp =
        platform::format_local_time("play_%Y%m%d_%H%M%S", platform::unix_now(), 64);
    const fs::path logs = join_path(p.build_dir, "logs");
    // A folder that cannot be made only costs the log: the game still starts.
    platform::create_directories(logs);
    platform::set_env("VESK_REC", platform::path_to_utf8(join_path(logs, stamp + ".rec")));
    platform::set_env("VESK_REPORT_DIR", platform::path_to_utf8(logs));
    state.game_log_path = join_path(logs, stamp + ".log");

    platform::GameStart start;
    start.program = p.play_exe;
    start.main_file = locate_game_main(state);
    start.command_line = quoted(start.program) + L" " + quoted(start.main_file);
    start.work_dir = p.work_dir;
    start.log_file = state.game_log_path;
    if (!platform::start_game_process(start, state.game_process)) {
        state.game_process = platform::ProcessRecord{};
        state.launch_error = platform::system_error_text(platform::last_failure().code);
        return {};
    }
    state.game_start_ticks = SDL_GetTicks();
    state.last_exit_code = 0;
    if (state.window) SDL_HideWindow(state.window);
    // A line set before the start ("Installed. Press PLAY.") is done with once the game runs;
    // status_ok stays.
    Outcome started;
    started.line = "";
    return started;
}

int32_t session_minutes(uint64_t start_ticks, uint64_t now_ticks) {
    if (now_ticks < start_ticks) return 0;
    uint64_t minutes = (now_ticks - start_ticks) / 60000;
    return minutes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(minutes);
}

Outcome on_game_exit(LauncherState& state) {
    if (auto code = platform::poll_game_exit(state.game_process)) return on_game_exit(state, *code);
    return {};
}

Outcome on_game_exit(LauncherState& state, uint32_t exit_code) {
    state.game_process = platform::ProcessRecord{};
    state.last_exit_code = exit_code;
    state.exit_verdict =
        exit_code != 0 ? classify_exit(state.game_log_path, exit_code) : std::string();
    state.last_session_minutes = session_minutes(state.game_start_ticks, SDL_GetTicks());
    if (state.play_mode && exit_code == 0) {
        state.quit_requested = true;
        return {};
    }
    state.play_mode = false;
    if (state.window) {
        SDL_ShowWindow(state.window);
        SDL_RaiseWindow(state.window);
    }
    // The game may have changed the save.
    Outcome ended;
    ended.refresh = true;
    return ended;
}
