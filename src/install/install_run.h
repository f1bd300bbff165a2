// The install run: the weighted step list built from the installer's progress lines, and the
// progress that the install page draws from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/install_step.h"

struct LauncherState;
struct JsonValue;

// Progress lines begin with these 7 bytes; the rest is a JSON object.
inline constexpr std::string_view kProgressPrefix = "##vesk ";

// What one step keeps: an id or a title longer than this is cut (between UTF-8 characters).
inline constexpr size_t kMaxStepTextBytes = 128;
// The install headline (title, percent, time left) is cut to this, between UTF-8 characters.
inline constexpr size_t kMaxHeadlineBytes = 159;
// The most steps a run keeps; a plan's further steps and steps of further new ids are dropped.
inline constexpr size_t kMaxInstallSteps = 100000;
// A step estimated longer than this (a day) is no real estimate: it counts as missing.
inline constexpr double kMaxStepEstimateSeconds = 86400;

// Applies one progress event (the parsed object after the prefix). Unknown events are ignored.
void apply_progress_event(LauncherState& state, const JsonValue& event, uint64_t now_ticks);

struct InstallProgress {
    double fraction = 0;  // 0 ... 1
    int64_t minutes_left = 0;
    std::string headline;  // "<step>  -  <n> %  -  <time left>", at most 159 bytes
    std::string tail;      // "  -  <n> %  -  <time left>", whatever the step's name
};

InstallProgress install_progress(const LauncherState& state, uint64_t now_ticks);
