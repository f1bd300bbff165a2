// Runs one operation on the player data of an installation, the way the launcher's saves page
// does, and prints its line:
//   save_ops_child <launcher path> import <folder>
//   save_ops_child <launcher path> restore <backup folder>
//   save_ops_child <launcher path> backup
//   save_ops_child <launcher path> avatar <avatar file> <slot>
//   save_ops_child <launcher path> setting <key> <value>   (one graphics.ini change)
//   save_ops_child <launcher path> settle      (what a start does first; prints what it found)
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/ini.h"
#include "base/paths.h"
#include "base/state.h"
#include "menu/outcome.h"
#include "menu/pages.h"
#include "platform/entry.h"
#include "platform/text.h"
#include "saves/backups.h"
#include "saves/pimlet_import.h"
#include "saves/restore.h"
#include "saves/save_import.h"

namespace {

int child_main(int argc, char** argv) {
    if (argc < 3) {
        std::puts("usage: save_ops_child <launcher path> import|restore|settle [folder]");
        return 2;
    }
    resolve_paths_from(platform::utf8_to_path(argv[1]));
    const std::string op = argv[2];
    auto state = std::make_unique<LauncherState>();
    if (op == "settle") {
        std::printf("%s\n", settle_message(settle_player_data()).c_str());
        return 0;
    }
    if (op == "backup") {
        bool made = make_backup("");
        std::printf("%s\n", made ? "Backup made." : "The backup could not be made.");
        return made ? 0 : 1;
    }
    if (op == "setting" && argc == 5) {
        IniFile ini;
        ini.load(paths().graphics_ini);
        bool saved = ini.set(argv[3], argv[4]) == IniWrite::Written;
        std::printf("%s\n", saved ? "Setting saved." : "The setting could not be saved.");
        return saved ? 0 : 1;
    }
    if (op == "avatar" && argc == 5) {
        apply_outcome(*state, begin_pimlet_import(*state, platform::utf8_to_path(argv[3])));
        const long slot = std::strtol(argv[4], nullptr, 10);
        for (const ResidentEntry& resident : state->residents) {
            if (state->page == MenuPage::AvatarTarget && resident.slot == slot) {
                apply_outcome(*state,
                              import_pimlet(*state, static_cast<uint32_t>(slot), resident.name));
                break;
            }
        }
        std::printf("%s\n", state->status_text.c_str());
        return state->status_ok ? 0 : 1;
    }
    if (argc != 4) return 2;
    if (op == "import") {
        apply_outcome(*state, import_save(*state, platform::utf8_to_path(argv[3])));
    } else if (op == "restore") {
        apply_outcome(*state, restore_backup(*state, platform::utf8_to_path(argv[3])));
    } else {
        return 2;
    }
    std::printf("%s\n", state->status_text.c_str());
    return state->status_ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return platform::run_app(argc, argv, child_main);
}
