// Where a chooser's answer goes: the game folder, a save or avatar import, the install inputs.
// Above everything that opens a chooser, so that those need not know what the answers do.
#pragma once

struct LauncherState;

// Once per frame: hands a stored answer to what folder_dialog_kind says it was for.
void take_dialog_answer(LauncherState& state);
