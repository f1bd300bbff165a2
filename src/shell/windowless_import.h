// The imports that run without a window: a save folder, or an avatar file into a slot.
#pragma once

#include <optional>
#include <string>

struct LauncherState;
struct WindowOptions;

// Runs the import the options ask for and gives the one line it prints: the import's own status
// line, or why the slot cannot take the avatar. None when the options ask for no import.
std::optional<std::string> windowless_import_line(LauncherState& state,
                                                  const WindowOptions& options);
