// Phases of the installer pipeline, as stored in LauncherState::install_phase.
#pragma once

#include <cstdint>

enum class InstallPhase : int32_t {
    Idle = 0,
    PreparingRuntime = 1,
    FindingInputs = 2,
    InputsReady = 3,
    Installing = 4,
    Failed = 5,
};
