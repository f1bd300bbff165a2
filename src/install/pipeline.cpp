#include "install/pipeline.h"

#include <SDL3/SDL_timer.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

#include "base/installation_lock.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/state.h"
#include "draw/images.h"
#include "install/bootstrap.h"
#include "install/install_run.h"
#include "install/install_state.h"
#include "install/installation_wait.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "saves/backups.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] Phases: the only writes of install_phase, one per step the pipeline takes.

void to_preparing_runtime(LauncherState& state) {
    state.install_phase = InstallPhase::PreparingRuntime;
}

void to_finding_inputs(LauncherState& state) {
    state.install_phase = InstallPhase::FindingInputs;
}

void to_installing(LauncherState& state) {
    state.install_phase = InstallPhase::Installing;
    // A warning given during an earlier run must not let one close end this one unasked.
    state.close_requested = false;
}

void to_failed(LauncherState& state) {
    state.install_phase = InstallPhase::Failed;
}

// Installed, stopped, or the install page left before a run.
void to_idle(LauncherState& state) {
    state.install_phase = InstallPhase::Idle;
}

// [SECTION] Helpers

const char kPythonNotStarted[] = "The installer's Python could not be started.";

bool unattended(const LauncherState& state) {
    return !state.auto_install_dump.empty();
}

fs::path script_path(const char* name) {
    return join_path(join_path(paths().port_dir, "scripts"), name);
}

// A progress line this large is parsed off the main thread: its parse alone would take longer
// than a frame (a plan of 100,000 steps takes about 100 ms).
constexpr size_t kLargeEventBytes = 256u << 10;

bool parsed_elsewhere(const LauncherState& state, std::string_view line, bool continues) {
    return line.size() >= kLargeEventBytes && !continues && !state.output_line_cut &&
           state.install_phase == InstallPhase::Installing && line.starts_with(kProgressPrefix);
}

// Lines taken from an earlier child that were not handled are not this one's. A parse still
// running reads one of them: it ends first.
void forget_installer_lines(LauncherState& state) {
    if (state.installer_event.valid()) state.installer_event.wait();
    state.installer_event = {};
    state.installer_lines = LineBatch();
    state.installer_next_line = 0;
    state.installer_exit_code.reset();
}

bool start_child(LauncherState& state, const std::wstring& command_line) {
    state.output_line_cut = false;
    forget_installer_lines(state);
    return state.installer_child.start(command_line, install_log_path());
}

// The subline, the error lines and the unattended failure line stay readable lines, whatever
// a script prints; the cut never splits a UTF-8 character.
std::string one_line_text(std::string_view text) {
    if (text.size() <= kMaxDetailBytes) return std::string(text);
    return std::string(text.substr(0, platform::utf8_cut(text, kMaxDetailBytes))) + "...";
}

// The launcher's own lines in the install log, beside the children's raw output: what the
// bounds on the step list cut or dropped.
void write_install_log_notes(LauncherState& state) {
    if (state.install_log_notes.empty()) return;
    if (std::FILE* log = platform::open_append(install_log_path())) {
        for (const std::string& line : state.install_log_notes) {
            std::fwrite(line.data(), 1, line.size(), log);
            std::fputc('\n', log);
        }
        std::fclose(log);
    }
    state.install_log_notes.clear();
}

void set_detail(LauncherState& state, std::string_view line) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return;
    state.install_detail = one_line_text(line.substr(first));
}

// The pipeline holds the installation from a step's start to the end of the run; false, after
// the failure step, when another launcher has it.
bool hold_installation(LauncherState& state) {
    if (state.install_lock && state.install_lock->held()) return true;
    // The window never waits here: its steps wait for the lock frame by frame first.
    state.install_lock.emplace(unattended(state) ? kInstallationLockWaitMs : 0);
    if (state.install_lock->held()) return true;
    std::string refusal = state.install_lock->refusal();
    state.install_lock.reset();
    fail_install(state, refusal,
                 platform::path_to_utf8(join_path(paths().build_dir, kInstallationLockName)));
    return false;
}

void end_of_runtime_step(LauncherState& state, uint32_t exit_code) {
    if (exit_code == 0 && platform::is_file(find_installer_python())) {
        start_input_search(state);
        return;
    }
    fail_install(
        state, "The installer could not set up its Python (it needs the internet the first time).",
        state.install_detail);
}

Outcome end_of_search(LauncherState& state, uint32_t exit_code) {
    if (exit_code != 0) {
        fail_install(state, "Looking for your game files failed.", state.install_detail);
        return {};
    }
    take_discovery_result(state);
    if (!unattended(state)) state.install_lock.reset();  // the player chooses next
    if (unattended(state)) {
        // The given folder replaces whatever was found; a found firmware is still passed.
        state.dump_folder = state.auto_install_dump;
        state.game_file.clear();
        return start_install_run(state);
    }
    Outcome chosen;
    bool can_install =
        !state.dump_folder.empty() || (!state.game_file.empty() && !state.keys_file.empty());
    if (can_install) chosen.focus = RowAction::Install;
    return chosen;
}

Outcome end_of_install(LauncherState& state, uint32_t exit_code) {
    // An install its own record calls unfinished has not ended well, whatever its exit code.
    if (exit_code != 0 || !game_installed()) {
        fail_install(state,
                     state.install_error.empty() ? "The install stopped with an error."
                                                 : state.install_error,
                     state.install_hint.empty() ? state.install_detail : state.install_hint);
        return {};
    }
    to_idle(state);
    state.install_lock.reset();
    // The install may have brought the title logo and the background.
    reload_images(state.renderer, paths().work_dir, state.logo, state.background);
    ++state.image_generation;
    if (unattended(state)) {
        platform::print_line("INSTALLED");
        state.auto_exit_code = 0;
        state.quit_requested = true;
    }
    Outcome installed = Outcome::opened(MenuPage::Home);
    installed.refresh = true;
    installed.line = "Installed. Press PLAY.";
    installed.ok = true;
    return installed;
}

}  // namespace

// [SECTION] Arguments

namespace {

// Inputs are UTF-8; a quote in one is escaped, so a name can never add arguments of its own.
std::wstring quote_input(const std::string& utf8_path) {
    return quote_argument(platform::utf8_to_path(utf8_path));
}

}  // namespace

std::wstring install_command_line(const LauncherState& state, const fs::path& interpreter) {
    std::wstring line = quote_argument(interpreter) + L" -u " +
                        quote_argument(script_path("install.py")) + L" --no-gui --progress-json";
    if (!state.dump_folder.empty()) {
        line += L" --dump " + quote_input(state.dump_folder);
    } else {
        if (!state.game_file.empty()) line += L" --base " + quote_input(state.game_file);
        if (!state.update_file.empty()) line += L" --update " + quote_input(state.update_file);
        if (!state.keys_file.empty()) line += L" --keys " + quote_input(state.keys_file);
    }
    if (!state.firmware_path.empty()) line += L" --firmware " + quote_input(state.firmware_path);
    return line;
}

// [SECTION] Starting the steps

// The install page with the lock's refusal, as when the pipeline's own hold fails.
Outcome refuse_install(LauncherState& state, const std::string& refusal) {
    fail_install(state, refusal,
                 platform::path_to_utf8(join_path(paths().build_dir, kInstallationLockName)));
    return Outcome::opened(MenuPage::Install);
}

Outcome start_install_pipeline(LauncherState& state) {
    // Another launcher holding the installation is waited for frame by frame in the window.
    if (!unattended(state)) {
        if (std::optional<Outcome> waiting =
                wait_if_installation_busy(state, start_install_pipeline, refuse_install))
            return *waiting;
    }
    const Outcome on_the_page = Outcome::opened(MenuPage::Install);
    state.install_error.clear();
    state.install_hint.clear();
    state.install_detail.clear();
    state.close_requested = false;
    set_installer_environment();
    if (!hold_installation(state)) return on_the_page;

    // The one wait of the window: the import check runs to its end (it takes a moment).
    fs::path python = find_installer_python();
    if (!python.empty() && python_import_check(python)) {
        start_input_search(state);
        return on_the_page;
    }

    to_preparing_runtime(state);
    fs::path self = platform::own_executable_path();
    if (!start_child(state, quote_argument(self) + L" --bootstrap")) {
        fail_install(state, "The installer's first step could not be started.",
                     platform::path_to_utf8(self));
    }
    return on_the_page;
}

void start_input_search(LauncherState& state) {
    if (!hold_installation(state)) return;
    to_finding_inputs(state);
    state.discovery_output.clear();
    fs::path python = find_installer_python();
    std::wstring line = quote_argument(python) + L" -u " +
                        quote_argument(script_path("find_inputs.py")) + L" --json";
    if (!start_child(state, line)) {
        fail_install(state, kPythonNotStarted, platform::path_to_utf8(python));
    }
}

Outcome start_install_run(LauncherState& state) {
    if (!unattended(state)) {
        if (std::optional<Outcome> waiting = wait_if_installation_busy(
                state, start_install_run, [](LauncherState& s, const std::string& refusal) {
                    fail_install(s, refusal,
                                 platform::path_to_utf8(
                                     join_path(paths().build_dir, kInstallationLockName)));
                    return Outcome{};
                }))
            return *waiting;
    }
    if (!hold_installation(state)) return {};
    fs::path python = find_installer_python();
    state.install_steps.clear();
    state.install_step_index.clear();
    state.step_cut_noted = false;
    state.step_drop_noted = false;
    state.install_log_notes.clear();
    state.current_step = -1;
    state.install_detail.clear();
    state.step_done = 0;
    state.step_total = 0;
    state.install_error.clear();
    state.install_hint.clear();
    to_installing(state);
    state.armed_row = -1;
    if (!start_child(state, install_command_line(state, python))) {
        fail_install(state, kPythonNotStarted, platform::path_to_utf8(python));
    }
    return {};
}

Outcome stop_install_run(LauncherState& state) {
    state.installer_child.stop();
    forget_installer_lines(state);
    state.install_lock.reset();
    to_idle(state);
    Outcome stopped = Outcome::opened(MenuPage::Home);
    // status_ok is left as it was.
    stopped.line = "The install stopped. Press PLAY to go on where it was.";
    return stopped;
}

void mark_inputs_ready(LauncherState& state) {
    state.install_phase = InstallPhase::InputsReady;
}

void leave_install_work(LauncherState& state) {
    state.installer_child.stop();
    to_idle(state);
}

void take_discovery_result(LauncherState& state) {
    JsonValue doc = parse_json(state.discovery_output);
    const JsonValue& best = doc.member("best");
    state.game_file = best.member("base").as_string();
    state.update_file = best.member("update").as_string();
    state.keys_file = best.member("prod_keys").as_string();
    state.firmware_path = best.member("firmware").as_string();
    state.dump_folder = best.member("dump").as_string();
    state.game_file_found = !state.game_file.empty();
    state.update_file_found = !state.update_file.empty();
    state.keys_file_found = !state.keys_file.empty();
    state.dump_folder_found = !state.dump_folder.empty();
    mark_inputs_ready(state);
    state.focused_row = 0;
}

void stop_for_request(LauncherState& state) {
    if (state.quit_requested) return;
    state.installer_child.stop();
    forget_installer_lines(state);
    if (unattended(state)) {
        fail_install(state, kStoppedByRequest, kStoppedByRequestHint);
    } else {
        state.quit_requested = true;
    }
}

void fail_install(LauncherState& state, const std::string& headline, const std::string& detail) {
    to_failed(state);
    state.install_lock.reset();
    state.install_error = one_line_text(headline);
    state.install_hint = one_line_text(detail);
    if (unattended(state)) {
        platform::print_line("FAILED: " + state.install_error + " " + state.install_hint);
        state.auto_exit_code = 1;
        state.quit_requested = true;
    }
    state.focused_row = 0;
}

// [SECTION] Lines and ends

void on_install_output_line(LauncherState& state, std::string_view line, bool continues,
                            const JsonValue* parsed) {
    // Where a line that came in pieces began: only a whole line is an event, and only the
    // first piece of a long one becomes the detail.
    const bool first_piece = !state.output_line_cut;
    const bool whole = first_piece && !continues;
    state.output_line_cut = continues;
    if (state.install_phase == InstallPhase::FindingInputs) {
        // A flood is cut off rather than held whole: a document that does not fit is not
        // complete, so it parses as nothing, and text after a document is ignored anyway.
        const size_t room =
            kMaxDiscoveryBytes - std::min(kMaxDiscoveryBytes, state.discovery_output.size());
        if (room == 0) return;
        state.discovery_output.append(line.substr(0, room));
        if (!continues && line.size() < room) state.discovery_output += '\n';
        return;
    }
    if (unattended(state)) platform::print_line(line, continues);
    std::string_view view(line);
    if (whole && state.install_phase == InstallPhase::Installing &&
        view.starts_with(kProgressPrefix)) {
        view.remove_prefix(kProgressPrefix.size());
        if (parsed) {
            apply_progress_event(state, *parsed, SDL_GetTicks());
        } else {
            apply_progress_event(state, parse_json(view), SDL_GetTicks());
        }
        return;
    }
    // The start of an event too long to be one is no detail either.
    if (first_piece && !(continues && view.starts_with(kProgressPrefix))) set_detail(state, view);
}

Outcome on_installer_exit(LauncherState& state, uint32_t exit_code) {
    switch (state.install_phase) {
        case InstallPhase::PreparingRuntime:
            end_of_runtime_step(state, exit_code);
            break;
        case InstallPhase::FindingInputs:
            return end_of_search(state, exit_code);
        case InstallPhase::Installing:
            return end_of_install(state, exit_code);
        case InstallPhase::Idle:
        case InstallPhase::InputsReady:
        case InstallPhase::Failed:
            break;
    }
    return {};
}

bool installer_lines_waiting(const LauncherState& state) {
    return state.installer_next_line < state.installer_lines.size() ||
           state.installer_exit_code.has_value();
}

bool installer_busy(const LauncherState& state) {
    return state.installer_child.running() || installer_lines_waiting(state);
}

Outcome step_installer_child(LauncherState& state, uint64_t budget_ns) {
    ChildProcess& child = state.installer_child;
    const uint64_t deadline = SDL_GetTicksNS() + budget_ns;
    while (true) {
        // Lines first, one by one, while the frame has time for them; the rest waits for the
        // next frame, so the window keeps drawing under any flood.
        while (state.installer_next_line < state.installer_lines.size()) {
            const size_t i = state.installer_next_line;
            const std::string_view line = state.installer_lines[i];
            const bool continues = state.installer_lines.continues(i);
            std::optional<JsonValue> parsed;
            if (parsed_elsewhere(state, line, continues)) {
                // A large event is parsed on a thread of its own while the frames go on; the
                // lines after it wait for it, so the order holds.
                if (!state.installer_event.valid()) {
                    state.installer_event = std::async(std::launch::async, [line] {
                        return parse_json(line.substr(kProgressPrefix.size()));
                    });
                }
                if (state.installer_event.wait_for(std::chrono::seconds(0)) !=
                    std::future_status::ready) {
                    return {};
                }
                parsed = state.installer_event.get();
            }
            ++state.installer_next_line;
            on_install_output_line(state, line, continues, parsed ? &*parsed : nullptr);
            // Taking a large tree apart costs a frame's time as well: not on this thread (or
            // here after all, when no thread can be made).
            if (parsed) {
                try {
                    std::thread([gone = std::move(*parsed)] {}).detach();
                } catch (const std::system_error&) {
                }
            }
            write_install_log_notes(state);
            if (SDL_GetTicksNS() >= deadline) return {};
        }
        state.installer_lines = LineBatch();
        state.installer_next_line = 0;
        if (state.installer_exit_code) {
            // Every line the child wrote has been handled: now its end.
            const uint32_t exit_code = *state.installer_exit_code;
            state.installer_exit_code.reset();
            return on_installer_exit(state, exit_code);
        }
        if (!child.running()) return {};
        state.installer_lines = child.take_lines();
        if (!state.installer_lines.empty()) continue;
        if (!child.ended()) return {};
        state.installer_exit_code = child.finish();
        // The reader has ended in finish: these are the last of the output.
        state.installer_lines = child.take_lines();
    }
}
