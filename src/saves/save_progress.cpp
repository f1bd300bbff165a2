/*
 * Shows how work on the save ended: the outcome's text goes to the status line, then the one
 * follow-up it names runs on the launcher's state.
 */
#include "saves/save_progress.h"

#include "menu/pages.h"
#include "menu/refresh.h"
#include "menu/status_line.h"
#include "saves/pimlet_file.h"
#include "shell/paths.h"
#include "shell/state.h"

void apply_save_outcome(LauncherState& state, const SaveOutcome& outcome) {
    set_status(state, outcome.text, outcome.ok);
    switch (outcome.after) {
        case SaveOutcome::After::RebuildRows:
            rebuild_rows(state);
            break;
        case SaveOutcome::After::RelistResidents:
            // Listed again from the save folder before the refresh, which then finds the new
            // residents in the state.
            state.residents = list_residents(join_path(paths().userdata_dir, "save"));
            refresh_state(state);
            break;
        case SaveOutcome::After::Refresh:
            refresh_state(state);
            break;
        case SaveOutcome::After::StatusOnly:
            break;
    }
}
