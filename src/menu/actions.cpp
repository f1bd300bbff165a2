#include "menu/actions.h"

#include <array>
#include <cassert>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/installation_lock.h"
#include "base/outcome.h"
#include "base/paths.h"
#include "base/state.h"
#include "game/launch.h"
#include "install/install_state.h"
#include "install/installation_wait.h"
#include "install/pipeline.h"
#include "menu/controllers.h"
#include "menu/dialogs.h"
#include "menu/outcome.h"
#include "menu/pages.h"
#include "menu/refresh.h"
#include "menu/save_work.h"
#include "menu/settings.h"
#include "menu/status_line.h"
#include "platform/fs.h"
#include "platform/shell.h"
#include "saves/backups.h"
#include "saves/pimlet_import.h"
#include "saves/restore.h"

namespace fs = std::filesystem;

ShellOpeners& shell_openers() {
    static ShellOpeners openers{platform::open_with_shell, platform::open_in_notepad};
    return openers;
}

namespace {

// The first press arms the row ("Press again"); the second, with nothing in between, acts.
bool second_press(LauncherState& state) {
    if (state.armed_row == state.focused_row) {
        state.armed_row = -1;
        return true;
    }
    state.armed_row = state.focused_row;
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
    return false;
}

void open_folder_made_first(LauncherState& state, const fs::path& folder, const char* failed) {
    if (!platform::create_directories(folder)) {
        set_status(state, failed, false);
        return;
    }
    shell_openers().open(folder);
}

// An editor handed a folder, a device (/dev/zero) or a FIFO would hang, fill the memory or
// show nonsense: only a regular file is edited.
void refuse_to_edit(LauncherState& state, const fs::path& file, std::string_view name) {
    if (platform::exists(file) && !platform::is_file(file)) {
        set_status(state,
                   std::string(name) +
                       " is not a regular file (a folder or a device is in its place): nothing "
                       "was opened.",
                   false);
    } else {
        set_status(state, std::string(name) + " could not be written, so it cannot be opened.",
                   false);
    }
}

fs::path logs_folder() {
    return join_path(paths().build_dir, "logs");
}

// [SECTION] Rows

Outcome backup_work() {
    InstallationLock lock;
    if (lock.held()) settle_player_data();
    bool save_exists = platform::is_directory(paths().userdata_dir);
    if (lock.held() && save_exists) {
        const std::filesystem::path sources[] = {paths().userdata_dir};
        begin_save_progress(sources);
    }
    bool made = lock.held() && save_exists && make_backup("");
    if (!lock.held()) return Outcome::said_and_refreshed(lock.refusal(), false);
    if (made) return Outcome::said_and_refreshed("Backup made.", true);
    if (save_exists) {
        return Outcome::said_and_refreshed("The backup could not be made: the save is as it was.",
                                           false);
    }
    return Outcome::said_and_refreshed("There is no save to back up yet.", false);
}

// These run once the installation is free, maybe a frame later: what runs then is asked again.
Outcome back_up_now(LauncherState& state) {
    if (std::optional<Outcome> busy = save_work_refusal(state)) return *busy;
    return run_save_job(state, SaveWorkKind::Backup, backup_work);
}

Outcome restore_now(LauncherState& state, const fs::path& backup) {
    if (std::optional<Outcome> busy = save_work_refusal(state)) return *busy;
    return run_save_plan(state, SaveWorkKind::Restore, prepare_restore(state, backup));
}

Outcome replace_resident_now(LauncherState& state, const ResidentEntry& entry) {
    if (std::optional<Outcome> busy = save_work_refusal(state)) return *busy;
    return run_save_plan(
        state, SaveWorkKind::PimletImport,
        prepare_pimlet_import(state, static_cast<uint32_t>(entry.slot), entry.name));
}

void clear_shader_cache(LauncherState& state) {
    bool moved = platform::shell_file_operation(platform::ShellOperation::Delete,
                                                paths().shader_cache_dir, {});
    set_status(state, moved ? "Shader cache moved to the Recycle Bin." : "Nothing to clear.", true);
    refresh_state(state);
}

// An item index that is still valid, or -1.
int32_t checked_item(const MenuRow& row, size_t count) {
    return row.item >= 0 && static_cast<size_t>(row.item) < count ? row.item : -1;
}

}  // namespace

void adjust_setting(LauncherState& state, int direction) {
    sync_rows(state);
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
        set_status(state, setting_not_saved_line(state.graphics_ini, written), false);
    } else if (!state.status_ok && state.status_text.ends_with(kChangeNotSaved)) {
        set_status(state, "", true);
    }
    // What the file holds now, hand edits and all: a failed write left the lines it tried.
    state.graphics_ini.load(state.graphics_ini.path);
    sync_rows(state);
}

namespace {

// [SECTION] The actions' table: per action, the pages its rows are built on and what a press
// does.

using PageSet = uint32_t;

constexpr PageSet on(std::initializer_list<MenuPage> pages) {
    PageSet set = 0;
    for (MenuPage page : pages)
        set |= PageSet{1} << static_cast<uint32_t>(page);
    return set;
}

struct RowActionEntry {
    RowAction action;  // the entry's own index
    PageSet pages;
    // `row` is a copy: acting may build the rows again.
    void (*act)(LauncherState& state, const MenuRow& row);
};

using A = RowAction;
using P = MenuPage;
using Row = const MenuRow&;
using State = LauncherState&;

constexpr std::array<RowActionEntry, kRowActionCount> kRowActions{{
    {A::None, 0, [](State, Row) { assert(false && "a row built without an action"); }},
    {A::ShowsValue, on({P::Controls, P::Install}), [](State, Row) {}},
    {A::Back, on({P::Settings, P::Saves, P::Controls, P::More, P::AvatarTarget, P::Install}),
     [](State s, Row) { go_back(s); }},
    // home
    // The game writes the save: not while the launcher copies it.
    {A::Play, on({P::Home}),
     [](State s, Row) {
         if (!refuse_while_save_work_runs(s)) apply_outcome(s, launch_game(s));
     }},
    {A::ChooseGameFolder, on({P::Home}),
     [](State s, Row) {
         if (game_installed() || !scripts_present()) {
             choose_game_folder(s, false);
         } else {
             apply_outcome(s, start_install_pipeline(s));
         }
     }},
    {A::OpenSettings, on({P::Home}), [](State s, Row) { change_page(s, P::Settings); }},
    {A::OpenSaves, on({P::Home}), [](State s, Row) { change_page(s, P::Saves); }},
    {A::OpenControls, on({P::Home}), [](State s, Row) { change_page(s, P::Controls); }},
    {A::OpenMore, on({P::Home}), [](State s, Row) { change_page(s, P::More); }},
    {A::Quit, on({P::Home}), [](State s, Row) { s.quit_requested = true; }},
    // settings
    {A::StepSetting, on({P::Settings}), [](State s, Row) { adjust_setting(s, +1); }},
    {A::PasteRoomCode, on({P::Settings}), [](State s, Row) { paste_room_code(s); }},
    // saves
    {A::BackUpNow, on({P::Saves}),
     [](State s, Row) {
         if (!refuse_while_save_work_runs(s))
             apply_outcome(s, run_when_installation_free(s, back_up_now));
     }},
    {A::ImportSave, on({P::Saves}),
     [](State s, Row) {
         if (!refuse_while_save_work_runs(s)) open_chooser(s, ChooserKind::SaveFolder);
     }},
    {A::ImportPimlet, on({P::Saves}),
     [](State s, Row) {
         if (!refuse_while_save_work_runs(s)) open_chooser(s, ChooserKind::PimletFile);
     }},
    {A::RestoreBackup, on({P::Saves}),
     [](State s, Row row) {
         if (refuse_while_save_work_runs(s)) return;
         if (!row.backup.empty() && second_backup_press(s, row.backup)) {
             apply_outcome(
                 s, run_when_installation_free(s, [backup = row.backup](LauncherState& later) {
                     return restore_now(later, backup);
                 }));
         }
     }},
    {A::OpenSaveFolder, on({P::Saves}),
     [](State s, Row) {
         open_folder_made_first(s, paths().userdata_dir,
                                "The save folder could not be created, so it cannot be opened.");
     }},
    {A::OpenBackupsFolder, on({P::Saves}),
     [](State s, Row) {
         open_folder_made_first(s, paths().saves_dir,
                                "The backups folder could not be created, so it cannot be opened.");
     }},
    // controls
    {A::EditControllersIni, on({P::Controls}),
     [](State s, Row) {
         if (!ensure_controllers_file(paths().controllers_ini)) {
             refuse_to_edit(s, paths().controllers_ini, "controllers.ini");
             return;
         }
         shell_openers().edit(paths().controllers_ini);
     }},
    // more
    {A::OpenLogsFolder, on({P::More}),
     [](State, Row) {
         fs::path logs = logs_folder();
         platform::create_directories(logs);  // a failure shows as the shell's own complaint
         shell_openers().open(logs);
     }},
    {A::EditGraphicsIni, on({P::More}),
     [](State s, Row) {
         // Not made first: a missing file is the editor's to create.
         if (platform::exists(paths().graphics_ini) && !platform::is_file(paths().graphics_ini)) {
             refuse_to_edit(s, paths().graphics_ini, "graphics.ini");
             return;
         }
         shell_openers().edit(paths().graphics_ini);
     }},
    {A::ClearShaderCache, on({P::More}),
     [](State s, Row) {
         if (second_press(s)) clear_shader_cache(s);
     }},
    {A::OpenPortFolder, on({P::More}), [](State, Row) { shell_openers().open(paths().port_dir); }},
    // avatar target
    {A::ReplaceResident, on({P::AvatarTarget}),
     [](State s, Row row) {
         int32_t i = checked_item(row, s.residents.size());
         if (refuse_while_save_work_runs(s)) return;
         if (i >= 0 && second_press(s)) {
             // A copy: the import may replace the list it came from.
             ResidentEntry entry = s.residents[static_cast<size_t>(i)];
             apply_outcome(s, run_when_installation_free(s, [entry](LauncherState& later) {
                               return replace_resident_now(later, entry);
                           }));
         }
     }},
    // install
    {A::StopInstall, on({P::Install}),
     [](State s, Row) {
         if (second_press(s)) apply_outcome(s, stop_install_run(s));
     }},
    {A::TryInstallAgain, on({P::Install}),
     [](State s, Row) { apply_outcome(s, start_install_pipeline(s)); }},
    {A::OpenInstallLog, on({P::Install}),
     [](State, Row) { shell_openers().open(join_path(logs_folder(), "launcher_install.log")); }},
    {A::ChooseGameFile, on({P::Install}),
     [](State s, Row) { open_chooser(s, ChooserKind::GameFile); }},
    {A::ChooseUpdateFile, on({P::Install}),
     [](State s, Row) { open_chooser(s, ChooserKind::UpdateFile); }},
    {A::ChooseKeysFile, on({P::Install}),
     [](State s, Row) { open_chooser(s, ChooserKind::KeysFile); }},
    {A::ChooseDumpFolder, on({P::Install}),
     [](State s, Row) { open_chooser(s, ChooserKind::DumpFolder, s.dump_folder); }},
    {A::UseGameFiles, on({P::Install}), [](State s, Row) { s.dump_folder.clear(); }},
    {A::Install, on({P::Install}),
     [](State s, Row) {
         if (!s.dump_folder.empty() || (!s.game_file.empty() && !s.keys_file.empty())) {
             apply_outcome(s, start_install_run(s));
         }
     }},
}};

// An action left out, or one out of its place, leaves an entry of None without a deed.
constexpr bool every_action_in_its_place() {
    for (size_t i = 0; i < kRowActions.size(); ++i) {
        if (static_cast<size_t>(kRowActions[i].action) != i || kRowActions[i].act == nullptr)
            return false;
    }
    return true;
}
static_assert(every_action_in_its_place(), "kRowActions needs one entry per RowAction, in order");

}  // namespace

bool action_belongs_on(RowAction action, MenuPage page) {
    const auto i = static_cast<size_t>(action);
    const auto bit = static_cast<uint32_t>(page);
    return i < kRowActions.size() && bit < 32 && (kRowActions[i].pages >> bit & 1) != 0;
}

void activate_row(LauncherState& state) {
    // The row pressed is the row as the state now shows it.
    sync_rows(state);
    const MenuRow* focused = focused_menu_row(state);
    if (focused == nullptr) return;
    // A copy: acting may build the rows again.
    const MenuRow row = *focused;
    const auto i = static_cast<size_t>(row.action);
    if (i < kRowActions.size()) kRowActions[i].act(state, row);
    sync_rows(state);
}

void go_back(LauncherState& state) {
    if (state.page == MenuPage::Install && state.install_phase == InstallPhase::Installing) return;
    if (state.page == MenuPage::Install) leave_install_work(state);
    if (state.page == MenuPage::Home) return;
    change_page(state, state.page == MenuPage::AvatarTarget ? MenuPage::Saves : MenuPage::Home);
    sync_rows(state);
}
