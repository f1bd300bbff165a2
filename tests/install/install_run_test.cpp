#include "install/install_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/json.h"
#include "base/state.h"

namespace {

void feed(LauncherState& s, const char* json, uint64_t now = 1000) {
    apply_progress_event(s, parse_json(json), now);
}

TEST(ProgressEvents, PlanAndSteps) {
    LauncherState s;
    feed(s, R"({"ev":"plan","steps":[{"id":"a","title":"Unpacking","est_s":120},
              {"id":"b","title":"Half","est_s":0.5},{"id":"c","title":"No estimate"},
              {"id":"d","title":"Text estimate","est_s":"9"}]})");
    ASSERT_EQ(s.install_steps.size(), 4u);
    EXPECT_EQ(s.install_steps[0].weight, 120);
    EXPECT_EQ(s.install_steps[1].weight, 1.0);
    EXPECT_EQ(s.install_steps[2].weight, 1.0);
    EXPECT_EQ(s.install_steps[3].weight, 1.0);
    EXPECT_EQ(s.current_step, -1);

    s.step_done = 5;
    feed(s, R"({"ev":"step","id":"b","state":"start"})", 7000);
    EXPECT_EQ(s.current_step, 1);
    EXPECT_EQ(s.install_steps[1].status, InstallStep::Status::Running);
    EXPECT_EQ(s.step_start_ticks, 7000u);
    EXPECT_EQ(s.step_done, 0);

    // A step that is not in the plan is added at the end with its id as title.
    feed(s, R"({"ev":"step","id":"extra","state":"start"})");
    ASSERT_EQ(s.install_steps.size(), 5u);
    EXPECT_EQ(s.install_steps[4].title, "extra");
    EXPECT_EQ(s.install_steps[4].weight, 1.0);
    EXPECT_EQ(s.current_step, 4);
    feed(s, R"({"ev":"step","id":"extra","state":"ok"})");
    EXPECT_EQ(s.install_steps[4].status, InstallStep::Status::Ended);
    EXPECT_EQ(s.current_step, 4);  // not cleared when its step ends

    // A new plan replaces the old one.
    feed(s, R"({"ev":"plan","steps":[]})");
    EXPECT_TRUE(s.install_steps.empty());
}

TEST(ProgressEvents, ErrorsAndDone) {
    struct Row {
        const char* name;
        std::vector<const char*> events;
        const char* error;
        const char* hint;
    };
    const Row rows[] = {
        {"second error replaces the first, even when empty",
         {R"({"ev":"error","msg":"first","hint":"h1"})", R"({"ev":"error"})"},
         "",
         ""},
        {"failed step after an error keeps it",
         {R"({"ev":"error","msg":"keys","hint":"h"})",
          R"({"ev":"step","id":"x","state":"fail","msg":"late"})"},
         "keys",
         "h"},
        {"failed step sets an empty error",
         {R"({"ev":"step","id":"x","state":"fail","msg":"step failed"})"},
         "step failed",
         ""},
        {"ended step that did not fail",
         {R"({"ev":"step","id":"x","state":"done","msg":"m"})"},
         "",
         ""},
        {"done not ok without msg", {R"({"ev":"done","ok":false})"}, "", ""},
        {"done not ok", {R"({"ev":"done","ok":false,"msg":"bad"})"}, "bad", ""},
        {"done ok", {R"({"ev":"done","ok":true,"msg":"fine"})"}, "", ""},
        {"unknown and malformed events",
         {R"({"ev":"other","msg":"x"})", R"({"ev":5})", "[1]", "{"},
         "",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LauncherState s;
        for (const char* e : row.events)
            feed(s, e);
        EXPECT_EQ(s.install_error, row.error);
        EXPECT_EQ(s.install_hint, row.hint);
    }
}

TEST(InstallProgress, FractionAndTimeLeft) {
    LauncherState s;
    feed(s, R"({"ev":"plan","steps":[{"id":"a","title":"Unpacking","est_s":300},
              {"id":"b","title":"Building","est_s":300}]})");
    InstallProgress p = install_progress(s, 0);
    EXPECT_EQ(p.fraction, 0);
    EXPECT_EQ(p.headline, "Starting  -  0 %  -  about 10 minutes left");

    feed(s, R"({"ev":"step","id":"a","state":"start"})", 1000);
    feed(s, R"({"ev":"progress","done":150,"total":300})");
    p = install_progress(s, 1000);
    EXPECT_DOUBLE_EQ(p.fraction, 0.25);
    EXPECT_EQ(p.headline, "Unpacking  -  25 %  -  about 8 minutes left");

    // Total 0: estimated by time, never past 95 % of the step's own weight.
    feed(s, R"({"ev":"progress","done":1,"total":0})");
    p = install_progress(s, 1000 + 150 * 1000);
    EXPECT_DOUBLE_EQ(p.fraction, 0.25);
    p = install_progress(s, 1000 + 10'000'000);
    EXPECT_DOUBLE_EQ(p.fraction, 0.95 / 2);

    // Amounts past the total count the step as done, not more.
    feed(s, R"({"ev":"progress","done":900,"total":300})");
    EXPECT_DOUBLE_EQ(install_progress(s, 1000).fraction, 0.5);

    // Nonsense amounts count as nothing done.
    feed(s, R"({"ev":"progress","done":nan,"total":1})");
    EXPECT_DOUBLE_EQ(install_progress(s, 1000).fraction, 0);
    feed(s, R"({"ev":"progress","done":-50,"total":1})");
    EXPECT_DOUBLE_EQ(install_progress(s, 1000).fraction, 0);

    feed(s, R"({"ev":"step","id":"a","state":"ok"})");
    feed(s, R"({"ev":"step","id":"b","state":"ok"})");
    p = install_progress(s, 1000);
    EXPECT_EQ(p.fraction, 1);
    EXPECT_EQ(p.minutes_left, 0);
    EXPECT_EQ(p.headline, "Unpacking  -  100 %  -  about a minute left");
}

TEST(InstallProgress, EdgeCases) {
    LauncherState s;
    // Weights summing to 0 are impossible (at least 1 each); no steps at all gives 0.
    EXPECT_EQ(install_progress(s, 0).headline, "Starting  -  0 %  -  about a minute left");

    // A long title is cut at 159 bytes.
    s.install_steps.push_back(
        InstallStep{"x", std::string(300, 'T'), 1.0, InstallStep::Status::Running});
    s.current_step = 0;
    EXPECT_EQ(install_progress(s, 0).headline, std::string(159, 'T'));
    // ... and never inside a character: of two-byte letters, 79 whole ones stay.
    std::string accented;
    for (int i = 0; i < 100; ++i)
        accented += "\xC3\xA9";
    s.install_steps[0].title = accented;
    EXPECT_EQ(install_progress(s, 0).headline, accented.substr(0, 158));
    s.install_steps[0].title = std::string(300, 'T');
    // The percent and the time left are there apart from the cut line, for whoever needs them.
    EXPECT_EQ(install_progress(s, 0).tail, "  -  0 %  -  about a minute left");

    // An estimate too large to be real counts as missing (1 second), so nothing overflows.
    feed(s, R"({"ev":"plan","steps":[{"id":"a","title":"t","est_s":1e300}]})");
    s.current_step = 7;  // outside the list
    InstallProgress p = install_progress(s, 0);
    EXPECT_EQ(p.fraction, 0);
    EXPECT_EQ(s.install_steps.at(0).weight, 1.0);
    EXPECT_EQ(p.headline, "Starting  -  0 %  -  about a minute left");
}

// Estimates in seconds: the largest real one counts, anything larger (up to the largest
// double, two of which would sum to infinity) counts as missing.
TEST(InstallProgress, EstimatesStayFinite) {
    struct Row {
        const char* estimates;  // est_s of two steps
        double weight;          // of each step
        const char* headline;   // with the first step ended
    };
    const Row rows[] = {
        {"1e308,1e308", 1.0, "b  -  50 %  -  about a minute left"},
        {"86400,86400", 86400, "b  -  50 %  -  about 1440 minutes left"},
        {"86401,86401", 1.0, "b  -  50 %  -  about a minute left"},
        {"1.7976931348623157e308,1.7976931348623157e308", 1.0,
         "b  -  50 %  -  about a minute left"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.estimates);
        LauncherState s;
        std::string est = row.estimates;
        std::string first = est.substr(0, est.find(','));
        std::string second = est.substr(est.find(',') + 1);
        feed(s, (R"({"ev":"plan","steps":[{"id":"a","title":"a","est_s":)" + first +
                 R"(},{"id":"b","title":"b","est_s":)" + second + "}]}")
                    .c_str());
        feed(s, R"({"ev":"step","id":"a","state":"ok"})");
        feed(s, R"({"ev":"step","id":"b","state":"start"})", 0);
        feed(s, R"({"ev":"progress","done":1e308,"total":1e-308})");
        feed(s, R"({"ev":"progress","done":0,"total":1e308})");
        ASSERT_EQ(s.install_steps.size(), 2u);
        EXPECT_EQ(s.install_steps[0].weight, row.weight);
        EXPECT_EQ(s.install_steps[1].weight, row.weight);
        InstallProgress p = install_progress(s, 0);
        EXPECT_TRUE(std::isfinite(p.fraction));
        EXPECT_EQ(p.headline, row.headline);
    }
}

// Steps are found by id through an index: the first step of an id, whatever the list went
// through (a new plan, a list replaced from outside, duplicate ids).
TEST(ProgressEvents, StepsFoundById) {
    LauncherState s;
    feed(s,
         R"({"ev":"plan","steps":[{"id":"a","title":"A1"},{"id":"b"},{"id":"a","title":"A2"}]})");
    feed(s, R"({"ev":"step","id":"a","state":"start"})");
    EXPECT_EQ(s.current_step, 0);  // the first of two steps with one id
    feed(s, R"({"ev":"step","id":"","state":"start"})");
    EXPECT_EQ(s.current_step, 3);  // an empty id is an id
    feed(s, R"({"ev":"step","id":"","state":"ok"})");
    EXPECT_EQ(s.install_steps.size(), 4u);

    // A new plan: the old ids are gone.
    feed(s, R"({"ev":"plan","steps":[{"id":"c"},{"id":"a"}]})");
    feed(s, R"({"ev":"step","id":"a","state":"start"})");
    EXPECT_EQ(s.current_step, 1);
    feed(s, R"({"ev":"step","id":"b","state":"start"})");
    EXPECT_EQ(s.current_step, 2);

    // The list replaced from outside: its own order counts.
    s.install_steps = {{"z", "Z", 1, InstallStep::Status::Pending},
                       {"a", "A", 1, InstallStep::Status::Pending}};
    feed(s, R"({"ev":"step","id":"a","state":"start"})");
    EXPECT_EQ(s.current_step, 1);
    s.install_steps.clear();
    feed(s, R"({"ev":"step","id":"a","state":"start"})");
    EXPECT_EQ(s.current_step, 0);
    ASSERT_EQ(s.install_steps.size(), 1u);

    // Many new ids, each appended once and found again.
    for (int i = 0; i < 20000; ++i)
        feed(s, ("{\"ev\":\"step\",\"id\":\"n" + std::to_string(i) + "\",\"state\":\"start\"}")
                    .c_str());
    for (int i = 0; i < 20000; i += 997) {
        feed(s,
             ("{\"ev\":\"step\",\"id\":\"n" + std::to_string(i) + "\",\"state\":\"ok\"}").c_str());
        EXPECT_EQ(s.install_steps.at(static_cast<size_t>(i) + 1).status,
                  InstallStep::Status::Ended);
    }
    EXPECT_EQ(s.install_steps.size(), 20001u);
}

// What one step keeps and how many steps there are is bounded; the install log is told once
// for each kind of loss.
TEST(ProgressEvents, StepListIsBounded) {
    const std::string long_id(1000, 'i');
    std::string euros;  // 3 bytes a character: 128 is no character boundary
    while (euros.size() < 300)
        euros += "\xe2\x82\xac";
    LauncherState s;
    feed(s,
         ("{\"ev\":\"plan\",\"steps\":[{\"id\":\"" + long_id + "\",\"title\":\"" + euros + "\"}]}")
             .c_str());
    ASSERT_EQ(s.install_steps.size(), 1u);
    EXPECT_EQ(s.install_steps[0].id, long_id.substr(0, kMaxStepTextBytes));
    EXPECT_EQ(s.install_steps[0].title, euros.substr(0, 126));
    ASSERT_EQ(s.install_log_notes.size(), 1u);
    // An event with the long id finds the step it was cut to.
    feed(s, ("{\"ev\":\"step\",\"id\":\"" + long_id + "\",\"state\":\"start\"}").c_str());
    EXPECT_EQ(s.current_step, 0);
    EXPECT_EQ(s.install_steps.size(), 1u);
    EXPECT_EQ(s.install_log_notes.size(), 1u);  // said once

    // A plan longer than the bound keeps its first steps.
    std::string plan = "{\"ev\":\"plan\",\"steps\":[";
    for (size_t i = 0; i < kMaxInstallSteps + 5; ++i)
        plan += (i ? ",{\"id\":\"" : "{\"id\":\"") + std::to_string(i) + "\"}";
    plan += "]}";
    feed(s, plan.c_str());
    ASSERT_EQ(s.install_steps.size(), kMaxInstallSteps);
    EXPECT_EQ(s.install_steps.back().id, std::to_string(kMaxInstallSteps - 1));
    ASSERT_EQ(s.install_log_notes.size(), 2u);
    // A new id finds no room; a known one still works.
    feed(s, R"({"ev":"step","id":"new","state":"start"})");
    EXPECT_EQ(s.install_steps.size(), kMaxInstallSteps);
    EXPECT_EQ(s.current_step, 0);
    feed(s, R"({"ev":"step","id":"7","state":"start"})");
    EXPECT_EQ(s.current_step, 7);
    EXPECT_EQ(s.install_log_notes.size(), 2u);
    EXPECT_NE(s.install_log_notes[0].find("cut"), std::string::npos);
    EXPECT_NE(s.install_log_notes[1].find("dropped"), std::string::npos);
}

// Every amount an event carries, given as a word Python writes for a float it cannot put in
// JSON, or as a negative: the outcome is that of the event without the field.
TEST(ProgressEvents, NonFiniteOrNegativeAmountsCountAsMissing) {
    const struct {
        const char* field;
        const char* with;     // the events, "%s" where the value goes
        const char* without;  // the same without the field
    } fields[] = {
        {"est_s", R"({"ev":"plan","steps":[{"id":"a","title":"A","est_s":%s}]})",
         R"({"ev":"plan","steps":[{"id":"a","title":"A"}]})"},
        {"done", R"({"ev":"progress","done":%s,"total":10})", R"({"ev":"progress","total":10})"},
        {"total", R"({"ev":"progress","done":5,"total":%s})", R"({"ev":"progress","done":5})"},
    };
    const char* values[] = {"NaN", "Infinity", "-Infinity", "-1", "-1e308"};
    auto outcome = [](const std::string& event) {
        LauncherState s;
        feed(s, R"({"ev":"plan","steps":[{"id":"a","title":"A","est_s":120}]})");
        feed(s, R"({"ev":"step","id":"a","state":"start"})", 1000);
        feed(s, event.c_str(), 2000);
        if (s.install_steps.empty() || s.install_steps[0].status == InstallStep::Status::Pending) {
            feed(s, R"({"ev":"step","id":"a","state":"start"})", 1000);
        }
        InstallProgress p = install_progress(s, 31000);
        return p.headline + " | " + std::to_string(s.step_done) + "/" +
               std::to_string(s.step_total);
    };
    for (const auto& f : fields) {
        for (const char* value : values) {
            SCOPED_TRACE(std::string(f.field) + " = " + value);
            char event[256];
            std::snprintf(event, sizeof event, f.with, value);
            EXPECT_EQ(outcome(event), outcome(f.without));
        }
        // The largest finite amount is an amount: it must not wrap the minutes or the bar.
        char event[256];
        std::snprintf(event, sizeof event, f.with, "1e308");
        LauncherState s;
        feed(s, event);
        InstallProgress p = install_progress(s, 0);
        EXPECT_GE(p.fraction, 0);
        EXPECT_LE(p.fraction, 1);
        EXPECT_GE(p.minutes_left, 0);
    }
}

}  // namespace
