#include "menu/actions.h"

#include <cassert>
#include <string>
#include <string_view>

#include "game/launch.h"
#include "install/install_state.h"
#include "install/pipeline.h"
#include "menu/controllers.h"
#include "menu/dialogs.h"
#include "menu/installation_wait.h"
#include "menu/pages.h"
#include "menu/refresh.h"
#include "menu/settings.h"
#include "platform/fs.h"
#include "platform/shell.h"
#include "saves/backups.h"
#include "saves/installation_lock.h"
#include "saves/pimlet_import.h"
#include "saves/restore.h"
#include "shell/paths.h"
#include "shell/state.h"

namespace fs = std::filesystem;

ShellOpeners& shell_openers() {
    static ShellOpeners openers{platform::open_with_shell, platform::open_in_notepad};
    return openers;
}

namespace {

constexpr std::string_view kWriteFailed = "Could not write graphics.ini: the change is not saved.";
constexpr std::string_view kFolderFailed =
    "Could not create the config folder: the change is not saved.";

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

// The same for a backup row, which is armed for its backup: a second press on the row acts only
// when it still stands for the backup the first press armed (the list may have been read again
// in between, and another backup be in that place now); else it arms its own.
bool second_backup_press(LauncherState& state, const fs::path& backup) {
    if (state.armed_row == state.focused_row && state.armed_backup == backup) {
        state.armed_row = -1;
        state.armed_backup.clear();
        return true;
    }
    state.armed_row = state.focused_row;
    state.armed_backup = backup;
    rebuild_rows(state);
    return false;
}

void stop_install_work(LauncherState& state) {
    state.installer_child.stop();
    state.install_phase = InstallPhase::Idle;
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

// [SECTION] Rows

void back_up_now(LauncherState& state) {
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
}

void clear_shader_cache(LauncherState& state) {
    bool moved = platform::shell_file_operation(platform::ShellOperation::Delete,
                                                paths().shader_cache_dir, {});
    state.status_text = moved ? "Shader cache moved to the Recycle Bin." : "Nothing to clear.";
    state.status_ok = true;
    refresh_state(state);
}

// An item index that is still valid, or -1.
int32_t checked_item(const MenuRow& row, size_t count) {
    return row.item >= 0 && static_cast<size_t>(row.item) < count ? row.item : -1;
}

}  // namespace

void adjust_setting(LauncherState& state, int direction) {
    const MenuRow* row = focused_menu_row(state);
    if (row == nullptr || !row->adjustable() || row->item < 0 ||
        static_cast<size_t>(row->item) >= kSettingCount) {
        return;
    }
    const SettingDef& setting = settings_table()[static_cast<size_t>(row->item)];
    state.graphics_ini.load(state.graphics_ini.path);
    int n = static_cast<int>(setting.choices.size());
    int i = setting_choice_index(setting, setting_value(state.graphics_ini, setting));
    int next = i < 0 ? 0 : (i + direction + n) % n;
    const std::string& chosen = setting.choices[static_cast<size_t>(next)].ini_value;

    IniWrite written;
    if (setting.key == "size") {
        size_t x = chosen.find('x');
        written = state.graphics_ini.set("width", chosen.substr(0, x));
        if (written == IniWrite::Written) {
            written = state.graphics_ini.set("height", chosen.substr(x + 1));
        }
    } else {
        written = state.graphics_ini.set(setting.key, chosen);
    }

    if (written != IniWrite::Written) {
        state.status_text = written == IniWrite::NoFolder ? kFolderFailed : kWriteFailed;
        state.status_ok = false;
    } else if (state.status_text == kWriteFailed || state.status_text == kFolderFailed) {
        state.status_text.clear();
        state.status_ok = true;
    }
    rebuild_rows(state);
}

void activate_row(LauncherState& state) {
    const MenuRow* focused = focused_menu_row(state);
    if (focused == nullptr) return;
    // A copy: acting may build the rows again.
    const MenuRow row = *focused;
    using A = RowAction;
    switch (row.action) {
        case A::Play:
            launch_game(state);
            break;
        case A::ChooseGameFolder:
            if (game_installed() || !scripts_present()) {
                choose_game_folder(state, false);
            } else {
                start_install_pipeline(state);
            }
            break;
        case A::OpenSettings:
            change_page(state, MenuPage::Settings);
            break;
        case A::OpenSaves:
            change_page(state, MenuPage::Saves);
            break;
        case A::OpenControls:
            change_page(state, MenuPage::Controls);
            break;
        case A::OpenMore:
            change_page(state, MenuPage::More);
            break;
        case A::Quit:
            state.quit_requested = true;
            break;
        case A::StepSetting:
            adjust_setting(state, +1);
            break;
        case A::PasteRoomCode:
            paste_room_code(state);
            break;
        case A::BackUpNow:
            run_when_installation_free(state, back_up_now);
            break;
        case A::ImportSave:
            open_chooser(state, ChooserKind::SaveFolder);
            break;
        case A::ImportPimlet:
            open_chooser(state, ChooserKind::PimletFile);
            break;
        case A::RestoreBackup:
            if (!row.backup.empty() && second_backup_press(state, row.backup)) {
                run_when_installation_free(
                    state, [backup = row.backup](LauncherState& s) { restore_backup(s, backup); });
            }
            break;
        case A::OpenSaveFolder:
            open_folder_made_first(state, paths().userdata_dir,
                                   "The save folder could not be created, so it cannot be opened.");
            break;
        case A::OpenBackupsFolder:
            open_folder_made_first(
                state, paths().saves_dir,
                "The backups folder could not be created, so it cannot be opened.");
            break;
        case A::EditControllersIni:
            ensure_controllers_file(paths().controllers_ini);
            shell_openers().edit(paths().controllers_ini);
            break;
        case A::OpenLogsFolder: {
            fs::path logs = logs_folder();
            platform::create_directories(logs);  // a failure shows as the shell's own complaint
            shell_openers().open(logs);
            break;
        }
        case A::EditGraphicsIni:
            shell_openers().edit(paths().graphics_ini);
            break;
        case A::ClearShaderCache:
            if (second_press(state)) clear_shader_cache(state);
            break;
        case A::OpenPortFolder:
            shell_openers().open(paths().port_dir);
            break;
        case A::ReplaceResident: {
            int32_t i = checked_item(row, state.residents.size());
            if (i >= 0 && second_press(state)) {
                // A copy: the import may replace the list it came from.
                ResidentEntry entry = state.residents[static_cast<size_t>(i)];
                run_when_installation_free(state, [entry](LauncherState& s) {
                    import_pimlet(s, static_cast<uint32_t>(entry.slot), entry.name);
                });
            }
            break;
        }
        case A::StopInstall:
            if (second_press(state)) stop_install_run(state);
            break;
        case A::TryInstallAgain:
            start_install_pipeline(state);
            break;
        case A::OpenInstallLog:
            shell_openers().open(join_path(logs_folder(), "launcher_install.log"));
            break;
        case A::ChooseGameFile:
            open_chooser(state, ChooserKind::GameFile);
            break;
        case A::ChooseUpdateFile:
            open_chooser(state, ChooserKind::UpdateFile);
            break;
        case A::ChooseKeysFile:
            open_chooser(state, ChooserKind::KeysFile);
            break;
        case A::ChooseDumpFolder:
            open_chooser(state, ChooserKind::DumpFolder, state.dump_folder);
            break;
        case A::UseGameFiles:
            state.dump_folder.clear();
            rebuild_rows(state);
            break;
        case A::Install:
            if (!state.dump_folder.empty() ||
                (!state.game_file.empty() && !state.keys_file.empty())) {
                start_install_run(state);
            }
            break;
        case A::Back:
            go_back(state);
            break;
        case A::ShowsValue:
            break;
        case A::None:
            assert(false && "a row built without an action");
            break;
    }
}

void go_back(LauncherState& state) {
    if (state.page == MenuPage::Install && state.install_phase == InstallPhase::Installing) return;
    if (state.page == MenuPage::Install) stop_install_work(state);
    if (state.page == MenuPage::Home) return;
    change_page(state, state.page == MenuPage::AvatarTarget ? MenuPage::Saves : MenuPage::Home);
}
