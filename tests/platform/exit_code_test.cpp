// How a child's end becomes an exit code on POSIX, the same for each way the launcher starts one:
// its own code, or 128 + the signal that ended it, as shells report it.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/game_process.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/temp_tree.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using test_support::wait_until;

// Each of the three helpers runs the script through /bin/sh by another way of starting a child and
// returns its exit code, or nullopt when it did not start. They share one signature so that the
// test can hold them in a table.
std::optional<uint32_t> through_run_and_wait(const fs::path& script) {
    int code = -1;
    if (!platform::run_and_wait(L"/bin/sh " + platform::quote_path(script), {}, code))
        return std::nullopt;
    return static_cast<uint32_t>(code);
}

std::optional<uint32_t> through_the_job(const fs::path& script) {
    platform::JobChild child =
        platform::start_job_child(L"/bin/sh " + platform::quote_path(script), {});
    // A child that did not start is never polled, and finish() is called only once the end has
    // been seen.
    if (!child.started() || !wait_until([&] { return child.has_ended(); })) return std::nullopt;
    return child.finish();
}

std::optional<uint32_t> as_the_game(const fs::path& script) {
    platform::GameStart start;
    start.program = "/bin/sh";
    start.main_file = script;
    start.work_dir = script.parent_path();
    start.log_file = script.parent_path() / "game.log";
    platform::ProcessRecord record;
    if (!platform::start_game_process(start, record)) return std::nullopt;
    std::optional<uint32_t> code;
    // The result of the wait can be ignored: if time runs out, code is still empty and the
    // caller's comparison fails.
    wait_until([&] { return (code = platform::poll_game_exit(record)).has_value(); });
    return code;
}

// In the scripts $$ is the shell's own process id, so the shell ends itself by the signal: TERM is
// 15 and gives 143, KILL is 9 and gives 137.
TEST(ExitCode, TheCodeOrTheSignalWhicheverWayTheChildStarted) {
    const struct {
        const char* script;
        uint32_t code;
    } ends[] = {
        {"exit 0", 0},
        {"exit 7", 7},
        {"exit 255", 255},
        {"kill -s TERM $$", 128 + 15},
        {"kill -s KILL $$", 128 + 9},
    };
    const struct {
        const char* name;
        std::function<std::optional<uint32_t>(const fs::path&)> run;
    } starters[] = {
        {"run_and_wait", through_run_and_wait},
        {"job child", through_the_job},
        {"game", as_the_game},
    };
    test_support::TempFolder tmp;
    for (const auto& end : ends) {
        const fs::path script = tmp / "end.sh";
        // The unnamed stream closes at the end of this statement, so the script is fully written
        // before a shell reads it.
        std::ofstream(script, std::ios::binary) << end.script << "\n";
        for (const auto& starter : starters) {
            SCOPED_TRACE(std::string(starter.name) + ": " + end.script);
            // An empty optional equals no code, so a failed start fails here too, even for the row
            // expecting 0.
            EXPECT_EQ(starter.run(script), std::optional<uint32_t>(end.code));
        }
    }
}

}  // namespace

#endif
