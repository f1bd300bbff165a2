// The imports that run without a window: a save folder, or an avatar file into a slot.
#pragma once

#include <optional>
#include <string>

struct LauncherState;
struct WindowOptions;

struct WindowlessOutcome {
    std::string line;   // the one line it prints
    bool done = false;  // the import is in the save; the run then ends with 0, else with 1
};

// Runs the import the options ask for: the import's own status line, or why the slot cannot
// take the avatar. None when the options ask for no import.
std::optional<WindowlessOutcome> windowless_import(LauncherState& state,
                                                   const WindowOptions& options);
