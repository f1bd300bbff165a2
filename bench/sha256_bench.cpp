// file_sha256_hex against sha256sum on the same 512 MB file, in the same run. The reference runs
// first; the launcher's benchmark reports its rate as a fraction of the reference's
// ("vs_sha256sum", the target is at least 0.8).
#include <benchmark/benchmark.h>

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

double g_reference_rate = 0;

void BM_sha256sum(benchmark::State& state) {
    std::string command = "sha256sum '" + test_file().string() + "' > /dev/null";
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_reference_rate = static_cast<double>(kFileBytes) * state.iterations() / seconds;
    state.SetBytesProcessed(kFileBytes * state.iterations());
}

void BM_file_sha256_hex(benchmark::State& state) {
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::string hex = file_sha256_hex(test_file());
        if (hex.size() != 64) state.SkipWithError("no digest");
        benchmark::DoNotOptimize(hex);
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double rate = static_cast<double>(kFileBytes) * state.iterations() / seconds;
    state.SetBytesProcessed(kFileBytes * state.iterations());
    if (g_reference_rate > 0) state.counters["vs_sha256sum"] = rate / g_reference_rate;
}

}  // namespace

// Both in wall time: sha256sum runs in a child process.
BENCHMARK(BM_sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_file_sha256_hex)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
