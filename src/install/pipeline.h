// The installer pipeline as the window drives it: the runtime, the search for inputs, the
// install run, and what each installer child's lines and end mean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/outcome.h"

struct LauncherState;
struct JsonValue;

// The longest install_detail, install_error and install_hint kept (longer texts are cut and
// "..." added).
inline constexpr size_t kMaxDetailBytes = 4096;
// The search's output is collected up to this size; the rest is dropped. Its document is a few
// kilobytes; the limit only keeps a flood out of memory.
inline constexpr size_t kMaxDiscoveryBytes = 8u << 20;

// The steps return what the menu then shows (base/outcome.h): the page, the line, the row to
// focus; the phase and the rest of the pipeline's fields they set in the state themselves.

// Begins the whole pipeline on the install page (the runtime first when it does not work yet).
Outcome start_install_pipeline(LauncherState& state);
// Starts find_inputs.py --json.
void start_input_search(LauncherState& state);
// Starts install.py with the current inputs.
Outcome start_install_run(LauncherState& state);
// The second press of STOP THE INSTALL: the home page with a line saying so.
Outcome stop_install_run(LauncherState& state);

// The phase after a search: the player chooses the inputs on the install page (a screenshot of
// that page starts here too).
void mark_inputs_ready(LauncherState& state);
// Leaving the install page when no run is on: the runtime step or the search, if one runs,
// stops, and the phase is Idle again.
void leave_install_work(LauncherState& state);

// The search for the player's game files and keys (find_inputs.py --json):
// Reads discovery_output as one JSON document and fills the install inputs and their found
// flags from its "best" object; the phase becomes InputsReady. Output that is not JSON finds
// nothing, which is not an error.
void take_discovery_result(LauncherState& state);

// A stop requested from outside (Ctrl-C, SIGTERM): the installer child and all it started end
// as with STOP THE INSTALL; an unattended run then fails with one line and exit code 1, a
// window run ends.
void stop_for_request(LauncherState& state);
inline constexpr const char* kStoppedByRequest = "The install was stopped before it ended.";
inline constexpr const char* kStoppedByRequestHint = "The next install goes on where this one was.";

// The common failure step: phase Failed with a headline and a detail.
void fail_install(LauncherState& state, const std::string& headline, const std::string& detail);

// Every output line of every installer child, in order. `continues`: a piece of a line too long
// to be held whole, whose rest comes next (ChildProcess hands such lines over in pieces). Lines
// are echoed in unattended mode; one that is no event has its text without leading blanks,
// when any is left, become install_detail.
// `parsed`: the event of a progress line, when it was parsed already.
void on_install_output_line(LauncherState& state, std::string_view line, bool continues = false,
                            const JsonValue* parsed = nullptr);
// Once per child, after ChildProcess::finish, by the phase it ran in.
Outcome on_installer_exit(LauncherState& state, uint32_t exit_code);

// How long one frame may spend on installer output before the rest waits for the next frame.
inline constexpr uint64_t kInstallerLineBudgetNs = 8'000'000;

// The frame loop's installer-child step: lines while it runs, then its end, taking at most
// about budget_ns (one line more) for the lines. The outcome is that of the child's end.
Outcome step_installer_child(LauncherState& state, uint64_t budget_ns = kInstallerLineBudgetNs);
// Lines taken from the child still to be handled, or its end still to be acted upon.
bool installer_lines_waiting(const LauncherState& state);
// A child runs, or what it left is still being handled.
bool installer_busy(const LauncherState& state);

// install.py's command line for the current inputs, the interpreter first.
std::wstring install_command_line(const LauncherState& state,
                                  const std::filesystem::path& interpreter);
