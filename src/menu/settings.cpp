/*
 * Holds the table behind the settings page and turns the values of graphics.ini into the text of
 * its rows. setting_display_text reads a value through setting_value, looks it up among the
 * setting's choices and returns the matching text. The other functions word what went wrong with
 * graphics.ini or launcher.ini: a file that was refused, a write that failed, a value that is too
 * long. The two that check a loaded file return an empty string when there is nothing to report.
 */
#include "menu/settings.h"

#include <string_view>

#include "base/ini.h"
#include "base/state.h"
#include "platform/text.h"

namespace {

// Each entry gives the label, the ini key, the default and the choices. Every default is also one
// of the choices, so a missing key shows a proper text. The settings page stores an entry's
// position as its row's item, so the order here is what those numbers refer to. value_colour
// judges the display text alone: exactly "On" is drawn as good, and so would be a text starting
// with "Found", "Chosen" or "Saved".
std::vector<SettingDef> make_table() {
    std::vector<SettingChoice> volume{{"auto", "System"}};
    // "System" and then 0 to 100 in tens, twelve choices in all. A 45 written by hand matches none
    // and is shown as "45".
    for (int v = 0; v <= 100; v += 10) {
        volume.push_back({std::to_string(v), std::to_string(v) + " %"});
    }
    return {
        {"DISPLAY",
         "window",
         "windowed",
         {{"windowed", "Window"}, {"borderless", "Borderless"}, {"fullscreen", "Fullscreen"}}},
        {"WINDOW SIZE",
         "size",
         "1280x720",
         {{"1280x720", "1280 x 720"},
          {"1600x900", "1600 x 900"},
          {"1920x1080", "1920 x 1080"},
          {"2560x1440", "2560 x 1440"},
          {"3840x2160", "3840 x 2160"}}},
        {"RESOLUTION",
         "resolution_scale",
         "1.0",
         {{"0.5", "540p"},
          {"0.6667", "720p"},
          {"1.0", "1080p"},
          {"1.5", "1620p"},
          {"2.0", "4K"},
          {"3.0", "3240p"}}},
        {"WIDESCREEN",
         "widescreen",
         "off",
         {{"off", "Off (16:9)"}, {"auto", "Fit the screen (up to 21:9)"}}},
        {"FRAME RATE",
         "frame_rate",
         "60",
         {{"60", "60 fps"},
          {"auto", "60 fps, 30 when the PC falls behind"},
          {"30", "30 fps (as on the console)"}}},
        {"VSYNC",
         "vsync",
         "auto",
         {{"auto", "Automatic"},
          {"display", "Follow the display"},
          {"clock", "Own 60 Hz clock"},
          {"off", "Off"}}},
        {"VOLUME", "volume", "auto", volume},
        {"LANGUAGE",
         "language",
         "auto",
         {{"auto", "Automatic"},
          {"en-US", "English (US)"},
          {"en-GB", "English (UK)"},
          {"fr-CA", "Francais (Canada)"},
          {"fr", "Francais (France)"},
          {"de", "Deutsch"},
          {"es-419", "Espanol (Latinoamerica)"},
          {"es", "Espanol (Espana)"},
          {"it", "Italiano"},
          {"nl", "Nederlands"},
          {"ja", "Japanese"},
          {"ko", "Korean"},
          {"zh-Hans", "Chinese (Simplified)"},
          {"zh-Hant", "Chinese (Traditional)"}}},
        {"IN-GAME MENU (F1)", "menu", "on", {{"on", "On"}, {"off", "Off"}}},
        {"MOUSE CONTROLS", "mouse", "off", {{"off", "Off"}, {"on", "On"}}},
        {"FRAME-TIME COUNTER", "frame_time_overlay", "off", {{"off", "Off"}, {"on", "On"}}},
        {"LOCAL PLAY ONLINE",
         "online_mode",
         "off",
         {{"off", "Off"},
          {"lan", "Same network"},
          {"host", "Host: share a room code"},
          {"join", "Join a friend's code"}}},
    };
}

}  // namespace

const std::vector<SettingDef>& settings_table() {
    // Built on the first call and kept for the whole run, so references to its entries stay valid.
    static const std::vector<SettingDef> table = make_table();
    return table;
}

std::string setting_value(const IniFile& ini, const SettingDef& setting) {
    // "size" stands for two keys, width and height, each with its own default: a file with only
    // width 1920 gives "1920x720", which is no choice in the table.
    if (setting.key == "size") return ini.get("width", "1280") + "x" + ini.get("height", "720");
    return ini.get(setting.key, setting.default_value);
}

// Compares the whole text without regard to ASCII case: "EN-us" finds "en-US", but "1" does not
// find "1.0". Returns -1 when nothing matches, so check before using it as an index.
int setting_choice_index(const SettingDef& setting, const std::string& value) {
    for (size_t i = 0; i < setting.choices.size(); ++i) {
        if (platform::equal_ignoring_ascii_case(setting.choices[i].ini_value, value)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string setting_display_text(const IniFile& ini, const SettingDef& setting) {
    std::string value = setting_value(ini, setting);
    int i = setting_choice_index(setting, value);
    // A value outside the choices is shown as it stands, such as "1366x768", so the row does not
    // pretend that another choice is set.
    return i < 0 ? value : setting.choices[static_cast<size_t>(i)].display_text;
}

// Empty only when the change reached the file. For NotRead the cause is taken from ini.read, so
// `ini` must be the file that the write was meant for.
std::string setting_not_saved_line(const IniFile& ini, IniWrite written) {
    switch (written) {
        case IniWrite::Written:
            return {};
        case IniWrite::NoFolder:
            return "Could not create the config folder" + std::string(kChangeNotSaved);
        case IniWrite::NotWritten:
            return "Could not write graphics.ini" + std::string(kChangeNotSaved);
        case IniWrite::NotRead:
            return ini_refusal(ini.read, "graphics.ini") + std::string(kChangeNotSaved);
    }
    return {};
}

std::string settings_file_line(const IniFile& ini) {
    std::string refused = ini_refusal(ini.read, "graphics.ini");
    if (!refused.empty()) return refused + ", so the launcher leaves it as it is.";
    // These three are not keys of the table: width and height lie behind "size", which is skipped
    // below, and online_join has a row of its own.
    std::vector<std::string> keys = {"width", "height", "online_join"};
    for (const SettingDef& setting : settings_table()) {
        if (setting.key != "size") keys.push_back(setting.key);
    }
    for (const std::string& key : keys) {
        // Only the first overlong value is named, in the order of the list; another one shows up
        // once this is shortened.
        if (ini.value_too_long(key)) {
            return "The value of " + key + " in graphics.ini is longer than " +
                   std::to_string(kIniMaxValueBytes) + " bytes: the page shows its default.";
        }
    }
    return {};
}

std::string launcher_file_line(const IniFile& ini) {
    // A refused file is reported before any value in it, as for graphics.ini.
    std::string refused = ini_refusal(ini.read, "launcher.ini");
    if (!refused.empty()) return refused + ", so the launcher leaves it as it is.";
    if (ini.value_too_long("game")) {
        return "The game folder in launcher.ini is longer than " +
               std::to_string(kIniMaxValueBytes) + " bytes: it is not used.";
    }
    return {};
}

// Call this only after a write that failed: it does not check for Written and would say "not
// saved" then as well.
std::string game_folder_not_saved_line(const IniFile& ini, IniWrite written) {
    if (written == IniWrite::NotRead)
        return ini_refusal(ini.read, "launcher.ini") + ": the game folder is not saved.";
    return kGameFolderNotSaved;
}
