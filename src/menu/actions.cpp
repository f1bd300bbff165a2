#include "menu/actions.h"

#include <algorithm>

#include "game/launch.h"
#include "install/install_state.h"
#include "install/pipeline.h"
#include "menu/controllers.h"
#include "menu/dialogs.h"
#include "menu/pages.h"
#include "menu/settings.h"
#include "platform/fs.h"
#include "platform/shell.h"
#include "saves/backups.h"
#include "saves/installation_lock.h"
#include "saves/pimlet_import.h"
#include "shell/paths.h"
#include "shell/state.h"

namespace fs = std::filesystem;

ShellOpeners& shell_openers() {
    static ShellOpeners openers{platform::open_with_shell, platform::open_in_notepad};
    return openers;
}

void change_page(LauncherState& state, uint32_t page) {
    state.page = page;
    state.focused_row = 0;
    state.first_visible_row = 0;
    state.focus_glide = 0;
    state.page_fade = 0;
    state.armed_row = -1;
    state.status_text.clear();
    rebuild_rows(state);
}

namespace {

bool is_last_row(const LauncherState& state) {
    return state.focused_row == static_cast<int32_t>(state.rows.size()) - 1;
}

// The first press arms the row ("Press again"); the second, with nothing in between, acts.
bool second_press(LauncherState& state) {
    if (state.armed_row == state.focused_row) {
        state.armed_row = -1;
        return true;
    }
    state.armed_row = state.focused_row;
    rebuild_rows(state);
    return false;
}

void stop_install_work(LauncherState& state) {
    state.installer_child.stop();
    state.install_phase = Idle;
}

void open_folder_made_first(LauncherState& state, const fs::path& folder, const char* failed) {
    if (!platform::create_directories(folder)) {
        state.status_text = failed;
        state.status_ok = false;
        return;
    }
    shell_openers().open(folder);
}

fs::path logs_folder() {
    return join_path(paths().build_dir, "logs");
}

// [SECTION] Pages

void activate_home_row(LauncherState& state) {
    switch (state.focused_row) {
        case 0:
            launch_game(state);
            break;
        case 1:
            if (build_present() || !scripts_present()) {
                choose_game_folder(state, false);
            } else {
                start_install_pipeline(state);
            }
            break;
        case 2:
            change_page(state, kSettingsPage);
            break;
        case 3:
            change_page(state, kSavesPage);
            break;
        case 4:
            change_page(state, kControlsPage);
            break;
        case 5:
            change_page(state, kMorePage);
            break;
        case 6:
            state.quit_requested = true;
            break;
        default:
            break;
    }
}

void activate_settings_row(LauncherState& state) {
    if (static_cast<size_t>(state.focused_row) < kSettingCount) {
        adjust_setting(state, +1);
    } else if (is_last_row(state)) {
        change_page(state, kHomePage);
    } else {
        paste_room_code(state);
    }
}

void activate_saves_row(LauncherState& state) {
    const int32_t shown = static_cast<int32_t>(std::min<size_t>(state.backups.size(), 4));
    const int32_t row = state.focused_row;
    if (row == 0) {
        InstallationLock lock;
        if (lock.held()) settle_player_data();
        bool save_exists = platform::is_directory(paths().userdata_dir);
        bool made = lock.held() && save_exists && make_backup("");
        if (!lock.held()) {
            state.status_text = lock.refusal();
        } else if (made) {
            state.status_text = "Backup made.";
        } else if (save_exists) {
            state.status_text = "The backup could not be made: the save is as it was.";
        } else {
            state.status_text = "There is no save to back up yet.";
        }
        state.status_ok = made;
        refresh_state(state);
    } else if (row == 1) {
        open_chooser(state, kChooseSaveFolder);
    } else if (row == 2) {
        open_chooser(state, kChoosePimletFile);
    } else if (row < 3 + shown) {
        if (second_press(state)) restore_backup(state, state.backups[row - 3]);
    } else if (row == 3 + shown) {
        open_folder_made_first(state, paths().userdata_dir,
                               "The save folder could not be created, so it cannot be opened.");
    } else if (row == 4 + shown) {
        open_folder_made_first(state, paths().saves_dir,
                               "The backups folder could not be created, so it cannot be opened.");
    } else if (row == 5 + shown) {
        go_back(state);
    }
}

void activate_controls_row(LauncherState& state) {
    if (state.focused_row == 1) {
        ensure_controllers_file(paths().controllers_ini);
        shell_openers().edit(paths().controllers_ini);
    } else if (state.focused_row == 2) {
        change_page(state, kHomePage);
    }
}

void activate_more_row(LauncherState& state) {
    switch (state.focused_row) {
        case 0: {
            fs::path logs = logs_folder();
            platform::create_directories(logs);  // a failure shows as the shell's own complaint
            shell_openers().open(logs);
            break;
        }
        case 1:
            shell_openers().edit(paths().graphics_ini);
            break;
        case 2:
            if (second_press(state)) {
                bool moved = platform::shell_file_operation(platform::ShellOperation::Delete,
                                                            paths().shader_cache_dir, {});
                state.status_text =
                    moved ? "Shader cache moved to the Recycle Bin." : "Nothing to clear.";
                state.status_ok = true;
                refresh_state(state);
            }
            break;
        case 3:
            shell_openers().open(paths().port_dir);
            break;
        case 4:
            change_page(state, kHomePage);
            break;
        default:
            break;
    }
}

void activate_avatar_target_row(LauncherState& state) {
    size_t row = static_cast<size_t>(state.focused_row);
    if (row >= state.residents.size()) {
        change_page(state, kSavesPage);
        return;
    }
    if (second_press(state)) {
        // A copy: the import may replace the list it came from.
        ResidentEntry entry = state.residents[row];
        import_pimlet(state, static_cast<uint32_t>(entry.slot), entry.name);
    }
}

void activate_input_row(LauncherState& state) {
    const int32_t row = state.focused_row;
    if (state.dump_folder.empty()) {
        switch (row) {
            case 0:
                open_chooser(state, kChooseGameFile);
                break;
            case 1:
                open_chooser(state, kChooseUpdateFile);
                break;
            case 2:
                open_chooser(state, kChooseKeysFile);
                break;
            case 3:
                open_chooser(state, kChooseDumpFolder);
                break;
            case 4:
                if (!state.game_file.empty() && !state.keys_file.empty()) {
                    start_install_run(state);
                }
                break;
            case 5:
                go_back(state);
                break;
            default:
                break;
        }
        return;
    }
    switch (row) {
        case 0:
            open_chooser(state, kChooseDumpFolder, state.dump_folder);
            break;
        case 1:
            state.dump_folder.clear();
            rebuild_rows(state);
            break;
        case 2:
            start_install_run(state);
            break;
        case 3:
            go_back(state);
            break;
        default:
            break;
    }
}

void activate_install_row(LauncherState& state) {
    switch (state.install_phase) {
        case PreparingRuntime:
        case FindingInputs:
            if (state.focused_row == 1) {
                stop_install_work(state);
                change_page(state, kHomePage);
            }
            break;
        case Installing:
            if (state.focused_row == 0 && second_press(state)) stop_install_run(state);
            break;
        case Failed:
            if (state.focused_row == 0) {
                start_install_pipeline(state);
            } else if (state.focused_row == 1) {
                shell_openers().open(join_path(logs_folder(), "launcher_install.log"));
            } else if (state.focused_row == 2) {
                go_back(state);
            }
            break;
        case Idle:
        case InputsReady:
            activate_input_row(state);
            break;
        default:
            break;
    }
}

}  // namespace

void activate_row(LauncherState& state) {
    if (state.rows.empty()) return;
    switch (state.page) {
        case kHomePage:
            activate_home_row(state);
            break;
        case kSettingsPage:
            activate_settings_row(state);
            break;
        case kSavesPage:
            activate_saves_row(state);
            break;
        case kControlsPage:
            activate_controls_row(state);
            break;
        case kMorePage:
            activate_more_row(state);
            break;
        case kAvatarTargetPage:
            activate_avatar_target_row(state);
            break;
        case kInstallPage:
            activate_install_row(state);
            break;
        default:
            break;
    }
}

void go_back(LauncherState& state) {
    if (state.page == kInstallPage && state.install_phase == Installing) return;
    if (state.page == kInstallPage) stop_install_work(state);
    if (state.page == kHomePage) return;
    change_page(state, state.page == kAvatarTargetPage ? kSavesPage : kHomePage);
}
