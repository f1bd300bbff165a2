#include "menu/dialogs.h"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_error.h>

#include <mutex>
#include <utility>

#include "base/state.h"
#include "menu/status_line.h"
#include "platform/text.h"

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
    // A chooser that cannot be shown at all answers during the call, on this thread, with an
    // error: that is said here, as no chooser (a later error is the chooser's own).
    std::string why;
    {
        std::lock_guard<std::mutex> lock(state.dialog_mutex);
        if (!state.dialog_answered || state.dialog_error.empty()) return;
        why = std::exchange(state.dialog_error, std::string());
        state.dialog_result.clear();
        state.dialog_answered = false;
    }
    state.launch_after_folder_choice = false;
    set_status(state, "No file chooser can be opened here (SDL: " + why + ").", false);
}

void choose_game_folder(LauncherState& state, bool start_after) {
    state.launch_after_folder_choice = start_after;
    // The answer comes back through take_dialog_answer.
    open_chooser(state, ChooserKind::GameFolder, platform::path_to_utf8(state.game_folder));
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
    // No list at all is SDL's error (no chooser on this desktop, or it broke), not a cancel.
    state->dialog_error.clear();
    if (filelist == nullptr) {
        const char* why = SDL_GetError();
        state->dialog_error = why && *why ? why : "no reason given";
    }
    state->dialog_answered = true;
}
