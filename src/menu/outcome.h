// Where the outcomes of the installer, the game and the saves reach the menu.
#pragma once

struct LauncherState;
struct Outcome;

// Shows what an operation left (base/outcome.h), in its order: the page, the residents and the
// facts read again, the line, the rows built again for the focus, the chooser.
void apply_outcome(LauncherState& state, const Outcome& outcome);
