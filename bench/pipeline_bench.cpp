// What an installer line costs the frame loop, which handles every line of a frame before it
// draws.
//
// Targets:
//   BM_ProgressLine / BM_ParseProgressObject <= 1.5: a "##vesk " progress line handled while
//     installing against parsing its JSON object alone (the reference).
//   BM_SearchLine / BM_AppendLine <= 2: a line of the search collected against appending the
//     same bytes to a string.
// Each benchmark is repeated and interleaved at random with its reference, medians compared.
// Run: build/linux-release/bench/pipeline_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_verdicts.h"

#include <string>

#include "base/json.h"
#include "base/state.h"
#include "install/pipeline.h"

namespace {

const std::string kProgress = "##vesk {\"ev\": \"progress\", \"done\": 3, \"total\": 10}";
const std::string kSearchLine = "  \"base\": \"C:\\\\Users\\\\me\\\\Downloads\\\\Vorrin.pkg\",";

void BM_ParseProgressObject(benchmark::State& bench) {
    std::string_view object = std::string_view(kProgress).substr(7);
    for (auto _ : bench) {
        JsonValue value = parse_json(object);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ParseProgressObject);

void BM_ProgressLine(benchmark::State& bench) {
    LauncherState state;
    state.install_phase = InstallPhase::Installing;
    for (auto _ : bench) {
        on_install_output_line(state, kProgress);
        benchmark::DoNotOptimize(state.step_done);
    }
}
BENCHMARK(BM_ProgressLine);

void BM_AppendLine(benchmark::State& bench) {
    std::string out;
    for (auto _ : bench) {
        if (out.size() > (1u << 24)) out.clear();
        out += kSearchLine;
        out += '\n';
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AppendLine);

void BM_SearchLine(benchmark::State& bench) {
    LauncherState state;
    state.install_phase = InstallPhase::FindingInputs;
    for (auto _ : bench) {
        if (state.discovery_output.size() > (1u << 24)) state.discovery_output.clear();
        on_install_output_line(state, kSearchLine);
        benchmark::DoNotOptimize(state.discovery_output.data());
    }
}
BENCHMARK(BM_SearchLine);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    bench::run_interleaved(argc, argv, reporter);
    bench::Verdicts verdicts;
    verdicts.ratio(reporter, "a progress line handled, against parsing its object",
                   "BM_ProgressLine", "BM_ParseProgressObject", "", 1.5);
    verdicts.ratio(reporter, "a search line collected, against appending its bytes",
                   "BM_SearchLine", "BM_AppendLine", "", 2);
    benchmark::Shutdown();
    return verdicts.last_line();
}
