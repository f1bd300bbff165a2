#include "menu/outcome.h"

#include "base/outcome.h"
#include "base/paths.h"
#include "base/state.h"
#include "menu/dialogs.h"
#include "menu/pages.h"
#include "menu/refresh.h"
#include "menu/status_line.h"
#include "saves/pimlet_file.h"

void apply_outcome(LauncherState& state, const Outcome& outcome) {
    if (outcome.page) change_page(state, *outcome.page);
    if (outcome.relist_residents)
        state.residents = list_residents(join_path(paths().userdata_dir, "save"));
    if (outcome.refresh) refresh_state(state);
    set_status_parts(state, outcome.line, outcome.ok);
    // The rows as they now are: the focus is found in them, and an input handled next meets
    // them.
    sync_rows(state);
    if (outcome.focus) {
        for (size_t i = 0; i < state.rows.size(); ++i) {
            if (state.rows[i].action == *outcome.focus) {
                state.focused_row = static_cast<int32_t>(i);
                break;
            }
        }
    }
    if (outcome.chooser) open_chooser(state, *outcome.chooser, outcome.chooser_location);
}
