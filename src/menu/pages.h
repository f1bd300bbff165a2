// The pages of the menu and their rows, rebuilt from the state after every change.
#pragma once

#include <SDL3/SDL_pixels.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "menu/menu_page.h"

struct LauncherState;

// What a row does when activated. Rows carry their action, so the page builders and
// activate_row never have to agree on positions.
enum class RowAction : uint8_t {
    None,
    ShowsValue,  // a row that only shows something: CONTROLLER, GETTING READY
    Back,
    // home
    Play,
    ChooseGameFolder,
    OpenSettings,
    OpenSaves,
    OpenControls,
    OpenMore,
    Quit,
    // settings
    StepSetting,  // item: the index in settings_table()
    PasteRoomCode,
    // saves
    BackUpNow,
    ImportSave,
    ImportPimlet,
    RestoreBackup,  // item: the index in LauncherState::backups
    OpenSaveFolder,
    OpenBackupsFolder,
    // controls
    EditControllersIni,
    // more
    OpenLogsFolder,
    EditGraphicsIni,
    ClearShaderCache,
    OpenPortFolder,
    // avatar target
    ReplaceResident,  // item: the index in LauncherState::residents
    // install
    StopInstall,
    TryInstallAgain,
    OpenInstallLog,
    ChooseGameFile,
    ChooseUpdateFile,
    ChooseKeysFile,
    ChooseDumpFolder,
    UseGameFiles,
    Install,
};

struct MenuRow {
    std::string label;
    std::string value;
    RowAction action = RowAction::None;
    int32_t item = -1;  // which setting, backup or resident the row stands for

    // A settings row: left, right and a click step its value.
    bool adjustable() const { return action == RowAction::StepSetting; }
};

// Builds `rows` for `page` from the state and the files (graphics.ini is loaded again first),
// then keeps `focused_row` inside the rows.
void rebuild_rows(LauncherState& state);

// Whether `action` belongs on `page`: a debug build checks every row it builds against it.
bool action_belongs_on(RowAction action, MenuPage page);

// The focused row, or nullptr on an empty page.
const MenuRow* focused_menu_row(const LauncherState& state);
// The action of the focused row; None on an empty page.
RowAction focused_action(const LauncherState& state);

// The version of the game's main program from its ELF header: "1.0.4", "1.0.0" or
// "Unknown version"; empty when the file cannot be opened.
std::string game_version_text(const std::filesystem::path& elf);

// The colour a row's value is drawn in, chosen by its text alone.
SDL_FColor value_colour(const std::string& value);
