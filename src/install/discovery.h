// The search for the player's game files and keys (find_inputs.py --json).
#pragma once

struct LauncherState;

// Reads discovery_output as one JSON document and fills the install inputs and their found
// flags from its "best" object; the phase becomes InputsReady. Output that is not JSON finds
// nothing, which is not an error.
void take_discovery_result(LauncherState& state);
