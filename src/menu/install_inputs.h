// The install page's input rows: what the build is made from, and the time estimate.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/menu_row.h"

struct LauncherState;

// "Found: <name>" or "Chosen: <name>" (file name only), or the placeholder when the path is empty.
std::string input_value_text(std::string_view path, std::string_view placeholder, bool found);

// The INSTALL row's value: an existing build is brought up to date, which is quicker.
std::string install_estimate_text(bool build_present);

// Rows of the install page while no search or install runs (phases Idle and InputsReady), from
// the state alone (the build's presence from row_facts).
std::vector<MenuRow> install_input_rows(const LauncherState& state);
