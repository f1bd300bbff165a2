// The install run: the weighted step list built from the installer's progress lines, and the
// progress that the install page draws from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "install/install_step.h"

struct LauncherState;
struct JsonValue;

// Progress lines begin with these 7 bytes; the rest is a JSON object.
inline constexpr std::string_view kProgressPrefix = "##vesk ";

// Applies one progress event (the parsed object after the prefix). Unknown events are ignored.
void apply_progress_event(LauncherState& state, const JsonValue& event, uint64_t now_ticks);

struct InstallProgress {
    double fraction = 0;  // 0 ... 1
    int64_t minutes_left = 0;
    std::string headline;  // "<step>  -  <n> %  -  <time left>", at most 159 bytes
};

InstallProgress install_progress(const LauncherState& state, uint64_t now_ticks);
