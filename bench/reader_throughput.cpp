// The installer child's reader thread against cat: the same 50 MB of 100-byte lines from the
// stand-in Python, once through "| cat > file" and once through ChildProcess into its log and
// line list, in the same go: each iteration runs the pair, cat first. Target: reader_vs_cat
// >= 0.5. Meanwhile a frame loop on this thread takes the lines every millisecond;
// max_take_lines_ms is its longest wait (target < 2).
// Run: build/linux-release/bench/reader_bench
#include <benchmark/benchmark.h>

#include "bench_verdicts.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/child_process.h"
#include "base/paths.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 50 * 1,048,576 = 52,428,800 bytes, an exact multiple of kLineLength: 524,288 lines a run. The
// lines_ok check divides the two as integers, so a size that leaves a remainder would round its
// expected count down.
constexpr size_t kBytes = 50u << 20;
constexpr size_t kLineLength = 100;

struct Tree {
    fs::path root = fs::temp_directory_path() / "vorrin_reader_bench";
    fs::path script = root / "port" / "scripts" / "burst.py";
    fs::path log = root / "port" / "build" / "logs" / "launcher_install.log";
    fs::path cat_out = root / "cat.out";

    Tree() {
        // A run that was killed leaves its tree behind, as only the destructor removes it.
        fs::remove_all(root);
        fs::create_directories(script.parent_path());
        fs::create_directories(root / "port" / "build" / "work");
        std::ofstream(script) << "";
        // The script stays empty; the order "burst 52428800 100" goes beside it in burst.scenario.
        // replace_extension changes the path it is called on, hence the copy that keeps script
        // ending in .py.
        std::ofstream(fs::path(script).replace_extension(".scenario"))
            << "burst " << kBytes << " " << kLineLength << "\n";
        resolve_paths_from(root / "port" / "build" / "work" / "VorrinLauncher.exe");
    }
    ~Tree() { fs::remove_all(root); }
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ReaderAgainstCat(benchmark::State& state) {
    Tree tree;
    std::string shell = std::string("'") + FAKE_PYTHON_EXE + "' -u '" + tree.script.string() +
                        "' | cat > '" + tree.cat_out.string() + "'";
    std::wstring command = quote_argument(platform::utf8_to_path(FAKE_PYTHON_EXE)) + L" -u " +
                           quote_argument(tree.script);
    double cat_seconds = 0;
    double reader_seconds = 0;
    double max_take = 0;
    size_t lines_seen = 0;
    for (auto _ : state) {
        // Removed before the clock starts, as the log is below, so neither side is timed deleting
        // the last round's output.
        fs::remove(tree.cat_out);
        auto start = Clock::now();
        if (std::system(shell.c_str()) != 0) state.SkipWithError("cat pipeline failed");
        cat_seconds += seconds_since(start);

        fs::remove(tree.log);
        ChildProcess child;
        start = Clock::now();
        if (!child.start(command, tree.log)) state.SkipWithError("child did not start");
        for (;;) {
            // Read before the lines are taken: the pass that sees the end still takes once more
            // before it leaves the loop.
            bool ended = child.ended();
            auto take_start = Clock::now();
            auto lines = child.take_lines();
            max_take = std::max(max_take, seconds_since(take_start) * 1000.0);
            lines_seen += lines.size();
            if (ended) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Inside the timed span, with the take after it, so the reader's time runs until its last
        // lines are in hand. That last take counts towards lines_seen but not towards max_take.
        child.finish();
        lines_seen += child.take_lines().size();
        reader_seconds += seconds_since(start);
    }
    double runs = static_cast<double>(state.iterations());
    state.counters["cat_MBps"] = runs * kBytes / cat_seconds / 1e6;
    state.counters["reader_MBps"] = runs * kBytes / reader_seconds / 1e6;
    // Both sides move the same bytes, so the ratio of rates is the inverse ratio of times: 2 s for
    // cat and 4 s for the reader give 0.5, just on target.
    state.counters["reader_vs_cat"] = cat_seconds / reader_seconds;
    state.counters["max_take_lines_ms"] = max_take;
    // Stored as 1 or 0. Ten iterations must yield exactly 5,242,880 lines; one lost or doubled
    // gives 0.
    state.counters["lines_ok"] = lines_seen == state.iterations() * (kBytes / kLineLength);
}

// Real time, because much of the work happens in child processes, which this thread's CPU time
// leaves out.
BENCHMARK(BM_ReaderAgainstCat)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    // Run directly, not through an interleaving runner, since each iteration already holds both
    // halves of the pair.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::Verdicts verdicts;
    // One run of ten pairs: its figures stand as its medians would.
    double vs_cat = 0;
    double take = 0;
    double lines_ok = 0;
    const std::string name = "BM_ReaderAgainstCat";
    // The chain stops at the first figure not found and leaves the later ones at 0, so lines_ok
    // then fails its own check below too.
    const bool have = reporter.figure(name, "reader_vs_cat", vs_cat) &&
                      reporter.figure(name, "max_take_lines_ms", take) &&
                      reporter.figure(name, "lines_ok", lines_ok);
    std::printf("the reader's rate against cat's: %.2f (target at least 0.5)%s\n", vs_cat,
                have && vs_cat >= 0.5 ? "" : " MISSED");
    if (!have || vs_cat < 0.5) verdicts.miss("reader against cat");
    verdicts.below(reporter, "the longest wait to take the lines", name, "max_take_lines_ms", 2,
                   "ms");
    if (lines_ok != 1) verdicts.miss("every line read");
    benchmark::Shutdown();
    return verdicts.last_line();
}
