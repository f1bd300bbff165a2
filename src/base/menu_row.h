// A row of the menu and what it does: plain data that the launcher's state holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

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
    RestoreBackup,  // item: the index in LauncherState::backups; backup: the folder itself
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
    Install,  // stays the last: kRowActionCount counts to it
};
inline constexpr size_t kRowActionCount = static_cast<size_t>(RowAction::Install) + 1;

struct MenuRow {
    std::string label;
    std::string value;
    RowAction action = RowAction::None;
    int32_t item = -1;  // which setting, backup or resident the row stands for
    // The backup a backup row stands for, by its folder: the list can be read again between two
    // presses, and an index would then name another backup.
    std::filesystem::path backup;

    // A settings row: left, right and a click step its value.
    bool adjustable() const { return action == RowAction::StepSetting; }
};
