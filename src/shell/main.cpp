// Entry and run modes: the bootstrap copy, shortcut creation, and the window.
#include <SDL3/SDL.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"
#include "base/paths.h"
#include "base/state.h"
#include "draw/font.h"
#include "draw/images.h"
#include "game/exit_verdict.h"
#include "game/launch.h"
#include "install/bootstrap.h"
#include "install/pipeline.h"
#include "menu/dialogs.h"
#include "menu/outcome.h"
#include "menu/refresh.h"
#include "platform/entry.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/stop_request.h"
#include "platform/text.h"
#include "saves/backups.h"
#include "shell/backdrop.h"
#include "shell/command_line.h"
#include "shell/frame_loop.h"
#include "shell/shortcut.h"
#include "shell/windowless_import.h"

namespace {

void apply_test_exit(LauncherState& state) {
    auto value = platform::get_env("LAUNCHER_TEST_EXIT");
    if (!value) return;
    TestExit test = parse_test_exit(*value);
    state.last_exit_code = test.code;
    if (test.log_path) state.game_log_path = platform::utf8_to_path(*test.log_path);
    state.exit_verdict = classify_exit(state.game_log_path, state.last_exit_code);
}

// The installer runs in the port folder: a folder given relative to where the launcher was
// started must still name that folder there.
std::string absolute_folder(const std::string& utf8) {
    std::filesystem::path path = platform::utf8_to_path(utf8);
    if (!path.is_relative()) return utf8;
    std::error_code ec;
    std::filesystem::path whole = std::filesystem::absolute(path, ec);
    return ec ? utf8 : platform::path_to_utf8(whole);
}

// Every folder is placed from the launcher's own path: without it nothing may be touched.
bool resolve_own_paths() {
    if (resolve_paths()) return true;
    platform::print_line("The launcher cannot tell where it is installed: nothing was done.");
    return false;
}

// A windowless run whose SDL or window cannot be made says why in one line (an unattended
// install in its FAILED form) and ends with 1; a message box there would wait for a click that
// nobody can give.
int windowless_start_failed(const WindowOptions& options) {
    const char* error = SDL_GetError();
    const std::string why = error && *error ? error : "no reason given";
    if (options.auto_install_dump) {
        platform::print_line("FAILED: The launcher's window could not be made. SDL: " + why);
    } else {
        platform::print_line("The launcher's window could not be made (SDL: " + why +
                             "): nothing was done.");
    }
    return 1;
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// SDL, the window and its renderer; the exit code when they cannot be made (SDL is shut down
// again then).
std::optional<int> open_window(const WindowOptions& options, Window& made) {
    // One click on the close button must be one close request: by default SDL follows the
    // last window's close request with a quit event, which would pass the install's warning.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Per-monitor aware (SDL's own default on Windows, said here so it stays so): a window
    // moved to a monitor of another scale gets its new pixel size at once, and every frame is
    // laid out from the output's pixel size; the system never stretches a blurred picture.
    SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
    // Gamepads only where someone can use them: the windowless modes end quickly, and on
    // Windows the joystick threads and DLLs they start have been seen still running while the
    // process was ending.
    const bool interactive = !options.headless && !options.shot_file && !options.auto_install_dump;
    if (options.auto_install_dump) {
        // Ctrl-C stops an unattended install with its FAILED line; SDL's own handler would
        // turn it into a close request of the hidden window.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        platform::watch_stop_requests();
    }
    // A screenshot, a headless import (its empty shot file) or an unattended install.
    const bool windowless = options.shot_file.has_value() || options.auto_install_dump.has_value();
    decode_images_early(paths().work_dir);
    if (!SDL_Init(SDL_INIT_VIDEO | (interactive ? SDL_INIT_GAMEPAD : 0))) {
        return windowless ? windowless_start_failed(options) : 1;
    }

    if (!create_window(options.window_hidden(), &made.window, &made.renderer)) {
        const int code = windowless ? windowless_start_failed(options) : 1;
        if (!windowless)
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vorrin", SDL_GetError(), nullptr);
        if (made.window) SDL_DestroyWindow(made.window);
        SDL_Quit();
        return code;
    }
    if (interactive && !options.window_hidden()) draw_shades_early(made.renderer);
    set_window_icon(made.window, logo_file(paths().work_dir));
    return std::nullopt;
}

// The state the window starts from: settings, font, pictures and the player's data.
std::unique_ptr<LauncherState> make_state(const Window& made, SettleReport& settled) {
    auto state = std::make_unique<LauncherState>();
    state->window = made.window;
    state->renderer = made.renderer;
    state->draw_renderer = made.renderer;
    state->graphics_ini.load(paths().graphics_ini);
    state->launcher_ini.load(paths().launcher_ini);
    load_launcher_font(state->font, paths().work_dir);
    load_images(state->renderer, paths().work_dir, state->logo, state->background);
    ++state->image_generation;
    // What a crash cut short is finished before anything reads the save; the player is told.
    settled = settle_player_data();
    if (settled.found != SettleFound::Nothing) {
        apply_outcome(*state, Outcome::said(settle_message(settled), settle_ok(settled)));
    }
    refresh_state(*state);

    apply_test_exit(*state);
    return state;
}

void start_action(LauncherState& state, const WindowOptions& options) {
    switch (options.start_action()) {
        case StartAction::AutoInstall:
            // An empty folder would read as "not unattended" and run the install page behind
            // a hidden window that nobody can answer.
            if (options.auto_install_dump->empty()) {
                // The unattended failure line: "FAILED: " headline, a space, detail.
                platform::print_line(
                    "FAILED: The game folder is missing. --auto-install needs the folder "
                    "of a game dump.");
                state.auto_exit_code = 1;
                state.quit_requested = true;
                break;
            }
            state.auto_install_dump = absolute_folder(*options.auto_install_dump);
            apply_outcome(state, start_install_pipeline(state));
            break;
        case StartAction::Play:
            state.play_mode = true;
            apply_outcome(state, launch_game(state));
            if (!state.game_process.running()) {
                // No game: the window shows the reason, the install or the chooser.
                state.play_mode = false;
                SDL_ShowWindow(state.window);
                SDL_RaiseWindow(state.window);
            }
            break;
        case StartAction::None:
            break;
    }
}

// The windowless imports say what a crash cut short on a line of its own, before their own line.
// False when an import was asked for and is not in the save.
bool run_windowless_import(LauncherState& state, const WindowOptions& options,
                           const SettleReport& settled) {
    if (settled.found != SettleFound::Nothing && (options.pimlet_file || options.import_folder)) {
        platform::print_line(settle_message(settled));
    }
    std::optional<WindowlessOutcome> import = windowless_import(state, options);
    if (import) platform::print_line(import->line);
    return !import || import->done;
}

// The screenshot draws the page its word names into a canvas of the size asked for.
LoopOptions loop_options(LauncherState& state, const WindowOptions& options) {
    LoopOptions loop;
    loop.shot_file = options.shot_file;
    loop.headless = options.headless;
    if (options.shot_file) {
        loop.canvas = create_canvas(state.renderer, options.shot_width, options.shot_height);
        state.page = page_for_shot_word(options.shot_page);
        if (state.page == MenuPage::Install) mark_inputs_ready(state);
    }
    return loop;
}

int run_window(const WindowOptions& options) {
    if (!resolve_own_paths()) return 1;
    Window made;
    if (std::optional<int> failed = open_window(options, made)) return *failed;
    SettleReport settled;
    std::unique_ptr<LauncherState> state = make_state(made, settled);
    start_action(*state, options);
    const bool imported = run_windowless_import(*state, options, settled);
    bool shot_saved = false;
    LoopOptions loop = loop_options(*state, options);
    loop.shot_saved = &shot_saved;
    run_frame_loop(*state, loop);

    // A windowless run that did not do what it was asked says so in its exit code too.
    int exit_code = 0;
    if (options.auto_install_dump) {
        exit_code = state->auto_exit_code;
    } else if (!imported || (options.shot_file && !options.headless && !shot_saved)) {
        exit_code = 1;
    }
    retire_dialogs(*state);
    state.reset();
    SDL_DestroyRenderer(made.renderer);
    SDL_DestroyWindow(made.window);
    SDL_Quit();
    return exit_code;
}

int main_function(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    CommandLine cl = parse_command_line(args);
    switch (cl.mode) {
        case RunMode::Bootstrap:
            if (!resolve_own_paths()) return 1;
            platform::watch_stop_requests();
            return run_bootstrap();
        case RunMode::Shortcut:
            return run_shortcut(cl.shortcut);
        case RunMode::Window:
            break;
    }
    return run_window(cl.window);
}

}  // namespace

int main(int argc, char** argv) {
    return platform::run_app(argc, argv, main_function);
}
