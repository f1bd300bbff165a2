// The kinds of file and folder chooser, as the launcher's state records the open one.
#pragma once

#include <cstdint>

// What each chooser is for: the value of folder_dialog_kind, which routes the answer.
enum class ChooserKind : int32_t {
    GameFolder = 0,
    SaveFolder = 1,
    PimletFile = 2,
    GameFile = 3,
    UpdateFile = 4,
    KeysFile = 5,
    DumpFolder = 6,
};
