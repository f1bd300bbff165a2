// What every Google Benchmark program under bench/ shares: its runs repeated and interleaved at
// random with their references in the same go (--benchmark_repetitions and
// --benchmark_enable_random_interleaving, unless given), the medians kept, and each target
// printed beside its figure, with a last line that says whether all were met.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

// The medians of each benchmark: its real time per iteration (ms) and its counters.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Repeated runs count by their median; a run made once stands for itself.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type == Run::RT_Aggregate) continue;
            if (!median && run.repetitions > 1) continue;
            const auto& n = run.run_name;
            Median& m = medians[n.function_name + (n.args.empty() ? "" : "/" + n.args)];
            const double to_ms = 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            m.real_ms = run.GetAdjustedRealTime() * to_ms;
            for (const auto& [name, counter] : run.counters)
                m.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Median {
        double real_ms = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Median> medians;

    // A figure of `name` (its counter, or its real time when the counter is empty).
    bool figure(const std::string& name, const std::string& counter, double& value) const {
        auto it = medians.find(name);
        if (it == medians.end()) return false;
        if (counter.empty()) {
            value = it->second.real_ms;
            return true;
        }
        auto c = it->second.counters.find(counter);
        if (c == it->second.counters.end()) return false;
        value = c->second;
        return true;
    }
};

class Verdicts {
  public:
    // "<label>: <a / b>x (target at most <most>x)", a against its reference b.
    void ratio(const MedianReporter& r, const std::string& label, const std::string& a,
               const std::string& b, const std::string& counter, double most) {
        double x = 0;
        double y = 0;
        if (!r.figure(a, counter, x) || !r.figure(b, counter, y) || y <= 0) {
            std::printf("%s: not measured (target at most %.2fx) MISSED\n", label.c_str(), most);
            misses_.push_back(label);
            return;
        }
        const double q = x / y;
        std::printf("%s: %.3g against %.3g, %.2fx (target at most %.2fx)%s\n", label.c_str(), x, y,
                    q, most, q <= most ? "" : " MISSED");
        if (q > most) misses_.push_back(label);
    }
    // "<label>: <value> <unit> (target under <most>)".
    void below(const MedianReporter& r, const std::string& label, const std::string& a,
               const std::string& counter, double most, const char* unit) {
        double x = 0;
        if (!r.figure(a, counter, x)) {
            std::printf("%s: not measured MISSED\n", label.c_str());
            misses_.push_back(label);
            return;
        }
        std::printf("%s: %.3g %s (target under %.3g %s)%s\n", label.c_str(), x, unit, most, unit,
                    x < most ? "" : " MISSED");
        if (!(x < most)) misses_.push_back(label);
    }
    void miss(const std::string& label) { misses_.push_back(label); }
    int last_line() const {
        if (misses_.empty()) {
            std::printf("all targets met\n");
            return 0;
        }
        std::string all;
        for (const std::string& m : misses_)
            all += (all.empty() ? "" : "; ") + m;
        std::printf("MISSED: %s\n", all.c_str());
        return 0;
    }

  private:
    std::vector<std::string> misses_;
};

// Runs the benchmarks the command line names, with repetitions, random interleaving and
// medians only unless it asks otherwise, into `reporter`.
inline void run_interleaved(int argc, char** argv, MedianReporter& reporter) {
    static char repetitions[] = "--benchmark_repetitions=7";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    bool own = false;
    for (int i = 1; i < argc; ++i)
        own = own || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!own) {
        args.push_back(repetitions);
        args.push_back(interleave);
        args.push_back(aggregates);
    }
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

// False, after saying how to run it, when there is no X display: the window benchmarks
// measure the real window.
inline bool has_display(const char* program) {
    if (std::getenv("DISPLAY")) return true;
    std::printf(
        "%s measures the real window and needs an X display, e.g.\n"
        "  xvfb-run -a -s \"-screen 0 2286x1286x24\" %s\nMISSED: no display\n",
        std::filesystem::path(program).filename().c_str(), program);
    return false;
}

}  // namespace bench
