#include "shell/windowless_import.h"

#include <cstdint>

#include "platform/text.h"
#include "saves/pimlet_file.h"
#include "saves/pimlet_import.h"
#include "saves/save_import.h"
#include "shell/command_line.h"
#include "shell/state.h"

namespace {

// The avatar goes into the resident of the slot asked for; the file's own problems, or an
// island without residents, are its status line already.
std::string import_avatar(LauncherState& state, const WindowOptions& options) {
    begin_pimlet_import(state, platform::utf8_to_path(*options.pimlet_file));
    if (state.page != MenuPage::AvatarTarget) return state.status_text;
    std::optional<ResidentEntry> target;
    for (const ResidentEntry& resident : state.residents) {
        if (resident.slot == options.pimlet_slot) target = resident;
    }
    if (!target) return "There is no Pimlet in slot " + std::to_string(options.pimlet_slot) + ".";
    import_pimlet(state, static_cast<uint32_t>(target->slot), target->name);
    return state.status_text;
}

}  // namespace

std::optional<std::string> windowless_import_line(LauncherState& state,
                                                  const WindowOptions& options) {
    if (options.pimlet_file) return import_avatar(state, options);
    if (options.import_folder) {
        import_save(state, platform::utf8_to_path(*options.import_folder));
        return state.status_text;
    }
    return std::nullopt;
}
