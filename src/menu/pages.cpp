#include "menu/pages.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/state.h"
#include "draw/palette.h"
#include "menu/install_inputs.h"
#include "menu/row_facts.h"
#include "menu/settings.h"
#include "menu/status_line.h"
#include "platform/text.h"
#include "saves/backups.h"

namespace fs = std::filesystem;

// [SECTION] Backup values

namespace {

// What a backup row can say about its backup, from the least to the most: the save's newest
// write to the minute, to the second, the backup's kind, when it was made.
struct BackupFacts {
    uint64_t newest = 0;  // 0 when it holds no file
    std::string kind;     // "Before restore"; empty for a backup made by hand
    std::string made;     // "Made Jan 05, 21:30:07", "(2)" after it for the second of a second
};

uint64_t newest_write_in(const RowFacts& facts, const fs::path& backup) {
    for (const RowFacts::BackupNewest& measured : facts.backup_newest) {
        if (measured.backup == backup) return measured.newest;
    }
    return 0;
}

BackupFacts backup_facts(const RowFacts& row_facts, const fs::path& backup) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    BackupFacts facts;
    facts.newest = newest_write_in(row_facts, backup);
    const std::string name = platform::path_to_utf8(backup.filename());
    BackupNameParts parts = backup_name_parts(name);
    facts.kind = parts.kind;
    std::replace(facts.kind.begin(), facts.kind.end(), '_', ' ');
    if (!facts.kind.empty() && facts.kind[0] >= 'a' && facts.kind[0] <= 'z')
        facts.kind[0] = static_cast<char>(facts.kind[0] - 'a' + 'A');
    int month = parts.stamped ? std::stoi(parts.stamp.substr(4, 2)) : 0;
    if (month < 1 || month > 12) {
        facts.made = name;  // no stamp to read: the name is what differs
        return facts;
    }
    const std::string& t = parts.stamp;  // YYYYmmdd_HHMMSS
    facts.made = "Made " + std::string(kMonths[month - 1]) + " " + t.substr(6, 2) + ", " +
                 t.substr(9, 2) + ":" + t.substr(11, 2) + ":" + t.substr(13, 2);
    if (parts.number > 1) facts.made += " (" + std::to_string(parts.number) + ")";
    return facts;
}

// The value without its "  -  Restore". What tells a row apart comes first: the list shortens
// a long value at its end.
std::string backup_text(const BackupFacts& facts, int detail) {
    std::string date;
    if (facts.newest != 0) {
        date = detail >= 1 ? format_file_time_with_seconds(facts.newest)
                           : format_file_time(facts.newest);
    }
    // Rows told by when they were made share their kind: it would only push the time out.
    const std::string& tag = detail >= 3 ? facts.made : detail >= 2 ? facts.kind : date;
    if (detail < 2 || tag.empty()) return date;
    return date.empty() ? tag : tag + "  -  " + date;
}

constexpr int kMostDetail = 3;

// The values of the backup rows. Each row says as little as tells it apart from the others
// shown: two backups of one save read the same to the minute, and a row that reads like another
// invites restoring the wrong one.
std::vector<std::string> backup_row_values(const RowFacts& row_facts,
                                           const std::vector<fs::path>& shown) {
    std::vector<BackupFacts> facts;
    for (const fs::path& backup : shown)
        facts.push_back(backup_facts(row_facts, backup));
    const size_t n = facts.size();
    auto stands_apart = [&](size_t i, int detail) {
        const std::string mine = backup_text(facts[i], detail);
        for (size_t j = 0; j < n; ++j) {
            if (j != i && backup_text(facts[j], detail) == mine) return false;
        }
        return true;
    };
    std::vector<int> detail(n, 0);
    for (size_t i = 0; i < n; ++i) {
        while (detail[i] < kMostDetail && !stands_apart(i, detail[i]))
            ++detail[i];
    }
    std::vector<std::string> texts;
    for (size_t i = 0; i < n; ++i)
        texts.push_back(backup_text(facts[i], detail[i]));
    // Rows told at different detail can still meet (a kind that is empty adds nothing): those
    // say everything.
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            if (j != i && texts[j] == texts[i] && detail[i] < kMostDetail) {
                texts[i] = backup_text(facts[i], kMostDetail);
            }
        }
    }
    for (std::string& text : texts)
        text += "  -  Restore";
    return texts;
}

}  // namespace

// [SECTION] Rows of each page

namespace {

void add(LauncherState& s, RowAction action, std::string label, std::string value = {},
         int32_t item = -1) {
    s.rows.push_back({std::move(label), std::move(value), action, item});
}

// Whether the row about to be added is the one armed by a first press.
bool next_row_armed(const LauncherState& s) {
    return s.armed_row == static_cast<int32_t>(s.rows.size());
}

std::string game_row_value(const LauncherState& s) {
    if (!s.row_facts.game_installed) return "Not installed";
    if (!s.row_facts.game_folder_usable) {
        return game_folder_setting(s).empty() ? "Choose..." : "Wrong folder";
    }
    return s.row_facts.game_version;
}

std::string shader_cache_size_text(const RowFacts& facts) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f MB",
                  static_cast<double>(facts.shader_cache_bytes) / 1048576.0);
    return text;
}

void home_rows(LauncherState& s) {
    std::string play;
    if (s.game_process.running()) {
        play = "Running";
    } else if (s.row_facts.install_needs_update) {
        play = "Updates first";
    }
    add(s, RowAction::Play, "PLAY", play);
    add(s, RowAction::ChooseGameFolder, "GAME", game_row_value(s));
    add(s, RowAction::OpenSettings, "SETTINGS");
    add(s, RowAction::OpenSaves, "SAVE DATA",
        s.save_bytes != 0 ? "Saved " + s.save_date_text : "New island");
    add(s, RowAction::OpenControls, "CONTROLS",
        s.controller_name.empty() ? "Keyboard" : s.controller_name);
    add(s, RowAction::OpenMore, "MORE");
    add(s, RowAction::Quit, "QUIT");
}

void settings_rows(LauncherState& s) {
    int32_t index = 0;
    for (const SettingDef& setting : settings_table()) {
        add(s, RowAction::StepSetting, setting.label, setting_display_text(s.graphics_ini, setting),
            index++);
    }
    std::string code = s.graphics_ini.get("online_join", "");
    add(s, RowAction::PasteRoomCode, "ROOM CODE TO JOIN",
        code.empty() ? "Copy a friend's code, then press" : code + "  -  press to paste another");
    add(s, RowAction::Back, "BACK");
}

void saves_rows(LauncherState& s) {
    add(s, RowAction::BackUpNow, "BACK UP NOW");
    add(s, RowAction::ImportSave, "IMPORT A SAVE", "Choose a folder");
    add(s, RowAction::ImportPimlet, "IMPORT A PIMLET", "Choose a .vkp file");
    const std::vector<fs::path> shown(s.backups.begin(),
                                      s.backups.begin() + std::min<size_t>(s.backups.size(), 4));
    const std::vector<std::string> values = backup_row_values(s.row_facts, shown);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Armed for its backup, not for its place: after the list is read again another backup
        // may stand here.
        bool armed = next_row_armed(s) && s.armed_backup == shown[i];
        add(s, RowAction::RestoreBackup, "BACKUP " + std::to_string(i + 1),
            armed ? "Press again" : values[i], static_cast<int32_t>(i));
        s.rows.back().backup = shown[i];
    }
    add(s, RowAction::OpenSaveFolder, "OPEN SAVE FOLDER");
    add(s, RowAction::OpenBackupsFolder, "OPEN BACKUPS FOLDER");
    add(s, RowAction::Back, "BACK");
}

void controls_rows(LauncherState& s) {
    add(s, RowAction::ShowsValue, "CONTROLLER",
        s.controller_name.empty() ? "None connected" : s.controller_name);
    add(s, RowAction::EditControllersIni, "EDIT CONTROLLERS.INI");
    add(s, RowAction::Back, "BACK");
}

void more_rows(LauncherState& s) {
    add(s, RowAction::OpenLogsFolder, "OPEN LOGS FOLDER");
    add(s, RowAction::EditGraphicsIni, "EDIT GRAPHICS.INI");
    add(s, RowAction::ClearShaderCache, "CLEAR SHADER CACHE",
        next_row_armed(s) ? "Press again" : shader_cache_size_text(s.row_facts));
    add(s, RowAction::OpenPortFolder, "OPEN PORT FOLDER");
    add(s, RowAction::Back, "BACK");
}

void avatar_target_rows(LauncherState& s) {
    for (size_t i = 0; i < s.residents.size(); ++i) {
        add(s, RowAction::ReplaceResident, s.residents[i].name,
            next_row_armed(s) ? "Press again to replace" : "Replace", static_cast<int32_t>(i));
    }
    add(s, RowAction::Back, "BACK");
}

void install_rows(LauncherState& s) {
    switch (s.install_phase) {
        case InstallPhase::PreparingRuntime:
        case InstallPhase::FindingInputs:
            add(s, RowAction::ShowsValue, "GETTING READY", "One moment");
            add(s, RowAction::Back, "BACK");
            break;
        case InstallPhase::Installing:
            add(s, RowAction::StopInstall, "STOP THE INSTALL",
                next_row_armed(s) ? "Press again" : "You can go on later");
            break;
        case InstallPhase::Failed:
            add(s, RowAction::TryInstallAgain, "TRY AGAIN");
            add(s, RowAction::OpenInstallLog, "OPEN THE LOG");
            add(s, RowAction::Back, "BACK");
            break;
        case InstallPhase::Idle:
        case InstallPhase::InputsReady:
            s.rows = install_input_rows(s);
            break;
    }
}

}  // namespace

void rebuild_rows(LauncherState& state) {
    state.rows.clear();
    switch (state.page) {
        case MenuPage::Home:
            home_rows(state);
            break;
        case MenuPage::Settings:
            settings_rows(state);
            break;
        case MenuPage::Saves:
            saves_rows(state);
            break;
        case MenuPage::Controls:
            controls_rows(state);
            break;
        case MenuPage::More:
            more_rows(state);
            break;
        case MenuPage::AvatarTarget:
            avatar_target_rows(state);
            break;
        case MenuPage::Install:
            install_rows(state);
            break;
    }
#ifndef NDEBUG
    for (const MenuRow& row : state.rows) {
        assert(action_belongs_on(row.action, state.page) && "a row whose action is not its page's");
    }
#endif
    // An empty page keeps the focus at 0 so that moves and hit tests never see -1.
    int count = static_cast<int>(state.rows.size());
    if (state.focused_row >= count) state.focused_row = count > 0 ? count - 1 : 0;
    if (state.focused_row < 0) state.focused_row = 0;
    state.rows_key = rows_key(state);
    state.rows_built = true;
}

// [SECTION] What the rows are built from

namespace {

// The bytes of the fields the page builders read, each with its length ("ab"+"c" and "a"+"bc"
// differ), reduced to one number.
class KeyHash {
  public:
    void add(std::string_view text) {
        add(static_cast<int64_t>(text.size()));
        bytes_.append(text);
    }
    void add(const fs::path& path) { add(std::string_view(platform::path_to_utf8(path))); }
    void add(int64_t v) { bytes_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void add(uint64_t v) { add(static_cast<int64_t>(v)); }
    void add(bool v) { add(static_cast<int64_t>(v)); }
    uint64_t value() const { return std::hash<std::string>{}(bytes_); }

  private:
    std::string bytes_;
};

}  // namespace

// Every field the builders above read, and nothing they do not need: keep the two side by side.
uint64_t rows_key(const LauncherState& s) {
    KeyHash h;
    h.add(static_cast<int64_t>(s.page));
    h.add(static_cast<int64_t>(s.armed_row));
    h.add(s.armed_backup);
    // home
    h.add(s.game_process.running());
    const RowFacts& f = s.row_facts;
    h.add(f.game_installed);
    h.add(f.install_needs_update);
    h.add(f.build_present);
    h.add(f.game_folder_usable);
    h.add(std::string_view(f.game_version));
    h.add(std::string_view(game_folder_setting(s)));
    h.add(s.save_bytes != 0);
    h.add(std::string_view(s.save_date_text));
    h.add(std::string_view(s.controller_name));
    // settings: every value comes from graphics.ini's lines
    h.add(static_cast<int64_t>(s.graphics_ini.lines.size()));
    for (const std::string& line : s.graphics_ini.lines)
        h.add(std::string_view(line));
    // saves
    const size_t shown = std::min<size_t>(s.backups.size(), 4);
    h.add(static_cast<int64_t>(shown));
    for (size_t i = 0; i < shown; ++i)
        h.add(s.backups[i]);
    h.add(static_cast<int64_t>(f.backup_newest.size()));
    for (const RowFacts::BackupNewest& measured : f.backup_newest) {
        h.add(measured.backup);
        h.add(measured.newest);
    }
    // more
    h.add(f.shader_cache_bytes);
    // avatar target
    h.add(static_cast<int64_t>(s.residents.size()));
    for (const ResidentEntry& resident : s.residents)
        h.add(std::string_view(resident.name));
    // install
    h.add(static_cast<int64_t>(s.install_phase));
    for (const std::string* input : {&s.game_file, &s.update_file, &s.keys_file, &s.dump_folder})
        h.add(std::string_view(*input));
    for (bool found :
         {s.game_file_found, s.update_file_found, s.keys_file_found, s.dump_folder_found})
        h.add(found);
    return h.value();
}

void sync_rows(LauncherState& state) {
    if (state.rows_built && state.rows_key == rows_key(state)) return;
    rebuild_rows(state);
}

void change_page(LauncherState& state, MenuPage page) {
    state.page = page;
    state.focused_row = 0;
    state.first_visible_row = 0;
    state.focus_glide = 0;
    state.page_fade = 0;
    state.armed_row = -1;
    clear_status(state);
    read_row_facts(state);
    sync_rows(state);
}

const MenuRow* focused_menu_row(const LauncherState& state) {
    if (state.focused_row < 0 || static_cast<size_t>(state.focused_row) >= state.rows.size())
        return nullptr;
    return &state.rows[static_cast<size_t>(state.focused_row)];
}

RowAction focused_action(const LauncherState& state) {
    const MenuRow* row = focused_menu_row(state);
    return row != nullptr ? row->action : RowAction::None;
}

// [SECTION] Value colours

SDL_FColor value_colour(const std::string& v) {
    auto starts = [&](std::string_view p) { return v.compare(0, p.size(), p) == 0; };
    if (starts("Found") || starts("Chosen")) return kGood;
    if (v.size() == 2) return v == "On" ? kGood : kGrey;
    if (starts("Saved")) return kGood;
    if (v == "Choose..." || v == "Press again" || v == "About 40 minutes") return kAccent;
    if (v == "Wrong folder" || v == "Not installed") return kProblem;
    return kGrey;
}
