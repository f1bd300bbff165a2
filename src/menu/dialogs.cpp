#include "menu/dialogs.h"

#include <SDL3/SDL_dialog.h>

#include <mutex>
#include <utility>

#include "game/launch.h"
#include "install/install_state.h"
#include "menu/pages.h"
#include "platform/text.h"
#include "saves/backups.h"
#include "saves/pimlet_import.h"
#include "saves/save_import.h"
#include "shell/state.h"

// [SECTION] Opening

namespace {

// SDL reads the filter and the default location after the call has returned, so both live here.
struct ChooserFilter {
    ChooserKind kind;
    SDL_DialogFileFilter filter;
};
constexpr ChooserFilter kFilters[] = {
    {ChooserKind::PimletFile, {"Pimlet files (.vkp)", "vkp"}},
    {ChooserKind::GameFile, {"Vorrin (base game)", "gpa;gpz;crd;crz"}},
    {ChooserKind::UpdateFile, {"The update 1.0.4", "gpa;gpz"}},
    {ChooserKind::KeysFile, {"Your console's keys", "keys"}},
};

void show_with_sdl(LauncherState& state, const ChooserRequest& request) {
    static std::string location;
    location = request.default_location;
    const char* where = location.empty() ? nullptr : location.c_str();
    if (request.folder) {
        SDL_ShowOpenFolderDialog(dialog_callback, &state, state.window, where, false);
        return;
    }
    for (const ChooserFilter& f : kFilters) {
        if (f.kind == request.kind) {
            SDL_ShowOpenFileDialog(dialog_callback, &state, state.window, &f.filter, 1, nullptr,
                                   false);
            return;
        }
    }
}

ChooserShower shower = show_with_sdl;

}  // namespace

ChooserRequest chooser_for(ChooserKind kind, std::string default_location) {
    ChooserRequest request;
    request.kind = kind;
    request.default_location = std::move(default_location);
    for (const ChooserFilter& f : kFilters) {
        if (f.kind == kind) {
            request.folder = false;
            request.filter_name = f.filter.name;
            request.filter_pattern = f.filter.pattern;
        }
    }
    return request;
}

void open_chooser(LauncherState& state, ChooserKind kind, const std::string& default_location) {
    state.folder_dialog_kind = kind;
    shower(state, chooser_for(kind, default_location));
}

void set_chooser_shower(ChooserShower replacement) {
    shower = replacement ? replacement : show_with_sdl;
}

// [SECTION] Answers

// May run on any thread: it touches only the two hand-over fields, under their lock.
namespace {

// A chooser may still answer after the launcher has begun to shut down; its answer must not
// reach a state that is being destroyed. Held while a callback runs, so retiring waits for it.
std::mutex g_retire_mutex;
const LauncherState* g_retired = nullptr;

}  // namespace

void retire_dialogs(const LauncherState& state) {
    std::lock_guard<std::mutex> lock(g_retire_mutex);
    g_retired = &state;
}

void dialog_callback(void* userdata, const char* const* filelist, int) {
    auto* state = static_cast<LauncherState*>(userdata);
    std::lock_guard<std::mutex> retire_lock(g_retire_mutex);
    if (state == g_retired) return;
    std::lock_guard<std::mutex> lock(state->dialog_mutex);
    state->dialog_result = filelist && filelist[0] ? filelist[0] : "";
    state->dialog_answered = true;
}

namespace {

void take_game_folder(LauncherState& state, const std::string& path) {
    // A line break would end the INI line and start another with whatever follows.
    if (path.find_first_of("\r\n") != std::string::npos) {
        state.status_text = "That folder's name has a line break, which launcher.ini cannot hold.";
        state.status_ok = false;
        return;
    }
    state.game_folder = platform::utf8_to_path(path);
    bool saved = state.launcher_ini.set("game", path) == IniWrite::Written;
    // A choice that cannot be saved still holds until the launcher closes: the player chose it
    // to play now. The home page keeps saying that it is not saved.
    state.unsaved_game_folder = saved ? std::string() : path;
    refresh_state(state);
    if (!saved) {
        state.status_text = kGameFolderNotSaved;
        state.status_ok = false;
    }
    if (state.launch_after_folder_choice && build_present() && game_folder_usable(state)) {
        launch_game(state);
    }
}

}  // namespace

void take_dialog_answer(LauncherState& state) {
    std::string path;
    bool answered;
    {
        std::lock_guard<std::mutex> lock(state.dialog_mutex);
        path = std::exchange(state.dialog_result, std::string());
        answered = std::exchange(state.dialog_answered, false);
    }
    if (!answered) return;
    if (path.empty()) {
        state.launch_after_folder_choice = false;
        return;
    }
    switch (state.folder_dialog_kind) {
        case ChooserKind::GameFolder:
            take_game_folder(state, path);
            break;
        case ChooserKind::SaveFolder:
            import_save(state, platform::utf8_to_path(path));
            break;
        case ChooserKind::PimletFile:
            begin_pimlet_import(state, platform::utf8_to_path(path));
            break;
        case ChooserKind::GameFile:
            state.game_file = path;
            state.dump_folder.clear();
            rebuild_rows(state);
            break;
        case ChooserKind::UpdateFile:
            state.update_file = path;
            rebuild_rows(state);
            break;
        case ChooserKind::KeysFile:
            state.keys_file = path;
            rebuild_rows(state);
            break;
        case ChooserKind::DumpFolder:
            state.dump_folder = path;
            state.game_file.clear();
            rebuild_rows(state);
            break;
        default:
            break;
    }
    state.launch_after_folder_choice = false;
}
