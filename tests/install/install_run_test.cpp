#include "install/install_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "install/json.h"
#include "shell/state.h"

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

    // Huge estimates do not overflow the minutes.
    feed(s, R"({"ev":"plan","steps":[{"id":"a","title":"t","est_s":1e300}]})");
    s.current_step = 7;  // outside the list
    InstallProgress p = install_progress(s, 0);
    EXPECT_EQ(p.fraction, 0);
    EXPECT_GT(p.minutes_left, 1000);
    EXPECT_EQ(p.headline.rfind("Starting  -  0 %  -  about ", 0), 0u);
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
