#include "install/install_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/json.h"
#include "base/state.h"
#include "platform/text.h"

namespace {

// An amount the script reports. Python writes NaN and Infinity as bare words, which the reader
// takes as numbers: those, and negative amounts, count as missing.
double event_amount(const JsonValue& value) {
    if (value.kind != JsonValue::Kind::Number || !std::isfinite(value.number) || value.number < 0) {
        return 0;
    }
    return value.number;
}

// A step's estimate in seconds: at least 1, and one too large to be real counts as missing, so
// that sums over the plan stay finite and meaningful.
double step_weight(const JsonValue& est_s) {
    double seconds = event_amount(est_s);
    return seconds > kMaxStepEstimateSeconds ? 1.0 : std::max(seconds, 1.0);
}

void note(LauncherState& state, bool& noted, std::string line) {
    if (noted) return;
    noted = true;
    state.install_log_notes.push_back(std::move(line));
}

// What one step keeps of an id or title: at most kMaxStepTextBytes, never half a character.
std::string step_text(LauncherState& state, std::string text) {
    if (text.size() <= kMaxStepTextBytes) return text;
    text.resize(platform::utf8_cut(text, kMaxStepTextBytes));
    note(state, state.step_cut_noted,
         "The launcher keeps " + std::to_string(kMaxStepTextBytes) +
             " bytes of a step's id or title: a longer one was cut (and any later ones are).");
    return text;
}

void note_dropped(LauncherState& state) {
    note(state, state.step_drop_noted,
         "The launcher keeps " + std::to_string(kMaxInstallSteps) +
             " steps: a step beyond them was dropped (and any later ones are).");
}

// The step the event names, appended when it is new; -1 when the list is full.
int64_t step_for_event(LauncherState& state, const std::string& id) {
    auto& steps = state.install_steps;
    int64_t at = state.install_step_index.find(steps, id);
    if (at >= 0) return at;
    if (steps.size() >= kMaxInstallSteps) {
        note_dropped(state);
        return -1;
    }
    steps.push_back(InstallStep{id, id, 1.0, InstallStep::Status::Pending});
    state.install_step_index.appended(steps);
    return static_cast<int64_t>(steps.size() - 1);
}

}  // namespace

void apply_progress_event(LauncherState& state, const JsonValue& event, uint64_t now_ticks) {
    const JsonValue& ev = event.member("ev");
    if (ev.kind != JsonValue::Kind::String) return;
    const std::string& kind = ev.text;
    if (kind == "progress") {
        state.step_done = event_amount(event.member("done"));
        state.step_total = event_amount(event.member("total"));
    } else if (kind == "error") {
        state.install_error = event.member("msg").as_string();
        state.install_hint = event.member("hint").as_string();
    } else if (kind == "plan") {
        state.install_steps.clear();
        state.install_step_index.clear();
        const auto& planned = event.member("steps").items;
        state.install_steps.reserve(std::min(planned.size(), kMaxInstallSteps));
        for (const JsonValue& s : planned) {
            if (state.install_steps.size() >= kMaxInstallSteps) {
                note_dropped(state);
                break;
            }
            InstallStep step;
            step.id = step_text(state, s.member("id").as_string());
            step.title = step_text(state, s.member("title").as_string());
            step.weight = step_weight(s.member("est_s"));
            state.install_steps.push_back(std::move(step));
        }
    } else if (kind == "step") {
        std::string id = step_text(state, event.member("id").as_string());
        const std::string& step_state = event.member("state").text;  // empty unless a string
        int64_t at = step_for_event(state, id);
        if (at < 0) return;
        InstallStep& step = state.install_steps[static_cast<size_t>(at)];
        if (step_state == "start") {
            step.status = InstallStep::Status::Running;
            state.current_step = static_cast<int32_t>(at);
            state.step_start_ticks = now_ticks;
            state.step_done = 0;
            state.step_total = 0;
        } else {
            step.status = InstallStep::Status::Ended;
            if (step_state == "fail" && state.install_error.empty()) {
                state.install_error = event.member("msg").as_string();
            }
        }
    } else if (kind == "done") {
        if (!event.member("ok").boolean && state.install_error.empty()) {
            state.install_error = event.member("msg").as_string();
        }
    }
}

InstallProgress install_progress(const LauncherState& state, uint64_t now_ticks) {
    const auto& steps = state.install_steps;
    double total = 0;
    double done = 0;
    for (const InstallStep& s : steps) {
        total += s.weight;
        if (s.status == InstallStep::Status::Ended) done += s.weight;
    }
    bool current_valid =
        state.current_step >= 0 && static_cast<size_t>(state.current_step) < steps.size();
    if (current_valid) {
        const InstallStep& s = steps[static_cast<size_t>(state.current_step)];
        if (s.status != InstallStep::Status::Ended) {
            double p;
            if (state.step_total > 0) {
                p = state.step_done / state.step_total;
            } else {
                // Without reported amounts a step creeps forward by time, never past 95 %.
                double elapsed =
                    static_cast<double>(now_ticks - std::min(now_ticks, state.step_start_ticks));
                p = std::min(elapsed / 1000.0 / s.weight, 0.95);
            }
            // Amounts from the script are outside input: NaN or negative counts as nothing done.
            if (!(p >= 0)) p = 0;
            done += s.weight * std::min(p, 1.0);
        }
    }
    InstallProgress out;
    out.fraction = total > 0 ? std::min(done / total, 1.0) : 0;
    if (!(out.fraction >= 0)) out.fraction = 0;
    double minutes = std::max(total - done, 0.0) / 60.0 + 0.5;
    out.minutes_left = minutes < 1e9 ? static_cast<int64_t>(minutes) : 1000000000;
    std::string step_text =
        current_valid ? steps[static_cast<size_t>(state.current_step)].title : "Starting";
    std::string time_text = out.minutes_left < 2
                                ? std::string("about a minute left")
                                : "about " + std::to_string(out.minutes_left) + " minutes left";
    out.tail =
        "  -  " + std::to_string(static_cast<int>(100 * out.fraction)) + " %  -  " + time_text;
    // At most 159 bytes, never half a character of the title.
    out.headline = step_text + out.tail;
    out.headline.resize(platform::utf8_cut(out.headline, kMaxHeadlineBytes));
    return out;
}
