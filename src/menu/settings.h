// The settings page's twelve graphics.ini options with their choices, and their values in a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class IniFile;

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
