// file_sha256_hex against sha256sum on the same 512 MB file, in the same go, repeated and
// interleaved at random, medians compared. Target: file_sha256_hex takes at most 1.25 times
// sha256sum's time (a rate of at least 0.8 of it).
// Run: build/linux-release/bench/sha256_bench
#include <benchmark/benchmark.h>

#include "bench_verdicts.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "install/bootstrap.h"
#include "platform/fs.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kFileBytes = 512ll << 20;

const fs::path& test_file() {
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / "vorrin_sha256_bench.bin";
        std::error_code ec;
        if (fs::file_size(p, ec) == static_cast<uintmax_t>(kFileBytes)) return p;
        std::FILE* out = platform::open_file(p, "wb");
        std::mt19937_64 random(42);
        std::vector<uint64_t> block(1 << 17);
        for (int64_t written = 0; out && written < kFileBytes;
             written += static_cast<int64_t>(block.size() * 8)) {
            for (auto& v : block)
                v = random();
            std::fwrite(block.data(), 8, block.size(), out);
        }
        if (out) std::fclose(out);
        return p;
    }();
    return path;
}

void BM_sha256sum(benchmark::State& state) {
    std::string command = "sha256sum '" + test_file().string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
    }
    state.SetBytesProcessed(kFileBytes * state.iterations());
}

void BM_file_sha256_hex(benchmark::State& state) {
    for (auto _ : state) {
        std::string hex = file_sha256_hex(test_file());
        if (hex.size() != 64) state.SkipWithError("no digest");
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(kFileBytes * state.iterations());
}

}  // namespace

// Both in wall time: sha256sum runs in a child process.
BENCHMARK(BM_sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_file_sha256_hex)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    bench::run_interleaved(argc, argv, reporter);
    bench::Verdicts verdicts;
    verdicts.ratio(reporter, "file_sha256_hex against sha256sum, time", "BM_file_sha256_hex",
                   "BM_sha256sum", "", 1.25);
    benchmark::Shutdown();
    return verdicts.last_line();
}
