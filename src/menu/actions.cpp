#include "menu/actions.h"

#include "menu/pages.h"
#include "menu/settings.h"
#include "shell/state.h"

void change_page(LauncherState& state, uint32_t page) {
    state.page = page;
    state.focused_row = 0;
    state.first_visible_row = 0;
    state.focus_glide = 0;
    state.page_fade = 0;
    state.armed_row = -1;
    state.status_text.clear();
    rebuild_rows(state);
}

namespace {

bool is_last_row(const LauncherState& state) {
    return state.focused_row == static_cast<int32_t>(state.rows.size()) - 1;
}

void activate_home_row(LauncherState& state) {
    switch (state.focused_row) {
        case 2:
            change_page(state, kSettingsPage);
            break;
        case 3:
            change_page(state, kSavesPage);
            break;
        case 4:
            change_page(state, kControlsPage);
            break;
        case 5:
            change_page(state, kMorePage);
            break;
        case 6:
            state.quit_requested = true;
            break;
        default:
            break;
    }
}

void activate_install_row(LauncherState& state) {
    switch (state.install_phase) {
        case PreparingRuntime:
        case FindingInputs:
            if (state.focused_row == 1) {
                state.installer_child.stop();
                state.install_phase = Idle;
                change_page(state, kHomePage);
            }
            break;
        case Failed:
            if (state.focused_row == 2) go_back(state);
            break;
        case Idle:
        case InputsReady:
            if (is_last_row(state)) go_back(state);
            break;
        default:
            break;
    }
}

}  // namespace

void activate_row(LauncherState& state) {
    if (state.rows.empty()) return;
    switch (state.page) {
        case kHomePage:
            activate_home_row(state);
            break;
        case kSettingsPage:
            if (static_cast<size_t>(state.focused_row) < kSettingCount) {
                adjust_setting(state, +1);
            } else if (is_last_row(state)) {
                change_page(state, kHomePage);
            }
            break;
        case kSavesPage:
            if (is_last_row(state)) go_back(state);
            break;
        case kControlsPage:
        case kMorePage:
            if (is_last_row(state)) change_page(state, kHomePage);
            break;
        case kAvatarTargetPage:
            if (static_cast<size_t>(state.focused_row) >= state.residents.size()) {
                change_page(state, kSavesPage);
            }
            break;
        case kInstallPage:
            activate_install_row(state);
            break;
        default:
            break;
    }
}

void go_back(LauncherState& state) {
    if (state.page == kInstallPage && state.install_phase == Installing) return;
    if (state.page == kInstallPage) {
        state.installer_child.stop();
        state.install_phase = Idle;
    }
    if (state.page == kHomePage) return;
    change_page(state, state.page == kAvatarTargetPage ? kSavesPage : kHomePage);
}
