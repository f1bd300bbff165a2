#include "shell/windowless_import.h"

#include <cstdint>

#include "base/outcome.h"
#include "base/state.h"
#include "menu/outcome.h"
#include "platform/text.h"
#include "saves/pimlet_file.h"
#include "saves/pimlet_import.h"
#include "saves/save_import.h"
#include "shell/command_line.h"

namespace {

// The avatar goes into the resident of the slot asked for; the file's own problems, or an
// island without residents, are its status line already.
WindowlessOutcome import_avatar(LauncherState& state, const WindowOptions& options) {
    const Outcome read = begin_pimlet_import(state, platform::utf8_to_path(*options.pimlet_file));
    apply_outcome(state, read);
    if (read.page != MenuPage::AvatarTarget) return {read.line.value_or(""), false};
    std::optional<ResidentEntry> target;
    for (const ResidentEntry& resident : state.residents) {
        if (resident.slot == options.pimlet_slot) target = resident;
    }
    if (!target) {
        return {"There is no Pimlet in slot " + std::to_string(options.pimlet_slot) + ".", false};
    }
    const Outcome imported =
        import_pimlet(state, static_cast<uint32_t>(target->slot), target->name);
    apply_outcome(state, imported);
    return {imported.line.value_or(""), imported.ok.value_or(false)};
}

}  // namespace

std::optional<WindowlessOutcome> windowless_import(LauncherState& state,
                                                   const WindowOptions& options) {
    if (options.pimlet_file) return import_avatar(state, options);
    if (options.import_folder) {
        // status_ok is set only when the whole save is in place: a refusal, a failure and a
        // change left for the next start to finish all leave it false.
        const Outcome imported = import_save(state, platform::utf8_to_path(*options.import_folder));
        apply_outcome(state, imported);
        return WindowlessOutcome{imported.line.value_or(""), imported.ok.value_or(false)};
    }
    return std::nullopt;
}
