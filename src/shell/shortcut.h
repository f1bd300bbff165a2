// The --shortcut mode: one shell link for a setup program.
#pragma once

#include "shell/command_line.h"

// 0 = the link was saved, 1 = it was not.
int run_shortcut(const ShortcutArgs& args);
