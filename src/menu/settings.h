// The settings page's twelve graphics.ini options with their choices, and their values in a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class IniFile;
enum class IniWrite;

struct SettingChoice {
    std::string ini_value;     // written to the file
    std::string display_text;  // shown in the row
};

struct SettingDef {
    std::string label;
    std::string key;  // "size" stands for the two keys "width" and "height"
    std::string default_value;
    std::vector<SettingChoice> choices;
};

inline constexpr size_t kSettingCount = 12;

// The table in row order; built on first use.
const std::vector<SettingDef>& settings_table();

// The value the file holds for the entry (its default when missing).
std::string setting_value(const IniFile& ini, const SettingDef& setting);
// The display text of that value, or the value itself when no choice has it.
std::string setting_display_text(const IniFile& ini, const SettingDef& setting);
// Index of the value among the entry's choices (ASCII case ignored); -1 when none has it.
int setting_choice_index(const SettingDef& setting, const std::string& value);

// Every line that says a change was not saved ends so.
inline constexpr std::string_view kChangeNotSaved = ": the change is not saved.";

// Why a step of graphics.ini was not saved, as the status line: "Could not write graphics.ini:
// the change is not saved.", or why the file was refused when read.
std::string setting_not_saved_line(const IniFile& ini, IniWrite written);

// What the settings page says about the file itself: that it was refused when read (and is left
// as it is), or that a value the page uses is too long to be used. Empty when all is well.
std::string settings_file_line(const IniFile& ini);

// The same for launcher.ini and its game folder, shown on the home page.
std::string launcher_file_line(const IniFile& ini);
// Why a chosen game folder was not saved in launcher.ini.
std::string game_folder_not_saved_line(const IniFile& ini, IniWrite written);
