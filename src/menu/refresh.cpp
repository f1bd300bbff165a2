/*
 * Reads the save, the backups, the gamepad and the game folder into the launcher state in one
 * pass, then lets read_row_facts and sync_rows carry the result to the rows.
 */
#include "menu/refresh.h"

#include <SDL3/SDL.h>

#include <string>

#include "base/paths.h"
#include "base/state.h"
#include "menu/pages.h"
#include "menu/row_facts.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "saves/backups.h"

void refresh_state(LauncherState& state) {
    const PathSet& p = paths();

    std::string game = game_folder_setting(state);
    state.game_folder =
        game.empty() ? join_path(p.build_dir, "dump") : platform::utf8_to_path(game);

    state.save_bytes = 0;
    state.save_date_text.clear();
    if (platform::is_directory(p.userdata_dir)) {
        FolderMeasure m = measure_folder(p.userdata_dir);
        state.save_bytes = m.bytes;
        if (m.bytes != 0) state.save_date_text = format_file_time(m.newest_write_time);
    }

    state.backups = list_backups(p.saves_dir);
    state.shader_pair_count = count_line_feeds(join_path(p.shader_cache_dir, "pairs.txt"));

    state.controller_name.clear();
    int count = 0;
    SDL_JoystickID* pads = SDL_GetGamepads(&count);
    if (pads && count > 0) {
        const char* name = SDL_GetGamepadNameForID(pads[0]);
        if (name) state.controller_name = name;
    }
    // SDL leaves this array to the caller to free; after a failed query it is null, and freeing
    // null does nothing.
    SDL_free(pads);

    // Has to follow list_backups: on the saves page it measures the first four entries of
    // state.backups.
    read_row_facts(state);
    sync_rows(state);
}
