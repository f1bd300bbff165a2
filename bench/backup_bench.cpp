// make_backup of a userdata folder of 300 MB in 3000 files against `cp -a` of the same tree
// followed by `sync` (make_backup flushes what it writes; the reference must too), in pairs
// interleaved in the same go, medians compared; refresh_state on it; the avatar write of four
// files through its commit record against the same four files each written aside and renamed
// over its target. Targets: make_backup at most 1.3 times cp -a + sync; refresh_state under
// 20 ms; the commit record adds under 10 ms.
//   cmake --preset linux-release && cmake --build --preset linux-release --target backup_bench
//   build/linux-release/bench/backup_bench [pairs, default 5]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/state.h"
#include "menu/refresh.h"
#include "platform/fs.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/save_writes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 30;
constexpr int kFilesPerFolder = 100;
constexpr size_t kFileBytes = 100 * 1024;  // 3000 files of 100 KiB: 300 MiB

fs::path g_root;

fs::path userdata() {
    return paths().userdata_dir;
}

void make_tree() {
    g_root = fs::temp_directory_path() /
             ("vorrin_backup_bench_" + std::to_string(platform::current_process_id()));
    fs::remove_all(g_root);
    resolve_paths_from(g_root / "port/build/work/VorrinLauncher.exe");
    std::string bytes(kFileBytes, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 2654435761u >> 24);
    for (int f = 0; f < kFolders; ++f) {
        fs::path folder = userdata() / "save" / ("folder" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            std::ofstream(folder / ("file" + std::to_string(i) + ".bin"), std::ios::binary)
                << bytes;
        }
    }
}

double seconds_of(const std::function<bool()>& run) {
    const auto start = std::chrono::steady_clock::now();
    if (!run()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void flush_all() {
    if (std::system("sync") != 0) std::fprintf(stderr, "sync failed\n");
}

// make_backup and cp -a + sync of the same tree, one after the other, `pairs` times; the
// copies are removed (and that flushed) outside the timed part.
void backup_pairs(int pairs, std::vector<double>& backup, std::vector<double>& copy) {
    const fs::path target = paths().saves_dir / "cp_a";
    const std::string command =
        "cp -a '" + userdata().string() + "/.' '" + target.string() + "' && sync";
    int64_t second = 1767648607;
    for (int i = 0; i < pairs; ++i) {
        flush_all();
        copy.push_back(seconds_of([&] {
            fs::create_directories(target);
            return std::system(command.c_str()) == 0;
        }));
        fs::remove_all(paths().saves_dir);
        flush_all();
        platform::set_clock_for_tests(++second, 0);
        backup.push_back(seconds_of([] { return make_backup(""); }));
        fs::remove_all(paths().saves_dir);
    }
}

void BM_RefreshState(benchmark::State& state) {
    auto launcher = std::make_unique<LauncherState>();
    for (auto _ : state)
        refresh_state(*launcher);
    if (launcher->save_bytes != static_cast<int64_t>(kFolders * kFilesPerFolder * kFileBytes)) {
        state.SkipWithError("refresh_state measured the wrong size");
    }
}

// Pimlet.sav, Player.sav and the two face-paint files, at sizes of a grown island.
struct AvatarFiles {
    fs::path folder = userdata() / "avatar_bench";
    std::vector<std::pair<fs::path, std::vector<uint8_t>>> files;
    AvatarFiles() {
        fs::create_directories(folder / "Ugc");
        const std::pair<const char*, size_t> sizes[] = {
            {"Pimlet.sav", 2u << 20},
            {"Player.sav", 4u << 20},
            {"Ugc/UgcFacePaint000.canvas.zs", 64u << 10},
            {"Ugc/UgcFacePaint000.ugctex.zs", 256u << 10}};
        for (const auto& [name, size] : sizes) {
            files.emplace_back(folder / name, std::vector<uint8_t>(size, 0x5A));
            std::ofstream(files.back().first, std::ios::binary) << "old";
        }
    }
    ~AvatarFiles() { fs::remove_all(folder); }
};

void BM_AvatarWriteWithRecord(benchmark::State& state) {
    AvatarFiles avatar;
    for (auto _ : state) {
        SaveWriteSet set(avatar.folder);
        for (const auto& [target, bytes] : avatar.files) {
            if (!set.stage(target, bytes)) state.SkipWithError("stage failed");
        }
        if (set.commit() != SaveWriteSet::Commit::Done) state.SkipWithError("commit failed");
    }
}

// The same files replaced one after another, with no record: what the record's step is
// measured against.
void BM_AvatarWriteFileByFile(benchmark::State& state) {
    AvatarFiles avatar;
    for (auto _ : state) {
        for (const auto& [target, bytes] : avatar.files) {
            fs::path temp = platform::temporary_name_for(target);
            if (!platform::write_new_file(temp, bytes) || !platform::move_replacing(temp, target)) {
                state.SkipWithError("replace failed");
            }
        }
    }
}

BENCHMARK(BM_AvatarWriteFileByFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_AvatarWriteWithRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_RefreshState)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the real time per iteration of each run, to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1000.0;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    make_tree();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<std::string> misses;
    std::vector<double> backup;
    std::vector<double> copy;
    backup_pairs(argc > 1 ? std::max(1, std::atoi(argv[1])) : 5, backup, copy);
    const bool failed = std::count(backup.begin(), backup.end(), -1.0) > 0 ||
                        std::count(copy.begin(), copy.end(), -1.0) > 0;
    const double b = median(backup);
    const double c = median(copy);
    const double ratio = c > 0 ? b / c : 0;
    std::printf(
        "make_backup %.0f ms, cp -a + sync %.0f ms (medians of %zu pairs): %.2fx (target at "
        "most 1.3x)%s\n",
        b * 1e3, c * 1e3, backup.size(), ratio,
        failed ? " FAILED" : (ratio <= 1.3 ? "" : " MISSED"));
    if (failed || ratio > 1.3) misses.push_back("make_backup against cp -a + sync");
    auto refresh = reporter.seconds.find("BM_RefreshState/real_time");
    if (refresh != reporter.seconds.end()) {
        const double ms = refresh->second * 1000.0;
        std::printf("refresh_state: %.2f ms (target under 20 ms)%s\n", ms,
                    ms < 20 ? "" : " MISSED");
        if (!(ms < 20)) misses.push_back("refresh_state");
    }
    auto with_record = reporter.seconds.find("BM_AvatarWriteWithRecord/iterations:20/real_time");
    auto file_by_file = reporter.seconds.find("BM_AvatarWriteFileByFile/iterations:20/real_time");
    if (with_record != reporter.seconds.end() && file_by_file != reporter.seconds.end()) {
        const double adds = (with_record->second - file_by_file->second) * 1000.0;
        std::printf("the avatar write's commit record adds %.2f ms (target under 10 ms)%s\n", adds,
                    adds < 10 ? "" : " MISSED");
        if (!(adds < 10)) misses.push_back("the avatar write's commit record");
    }
    fs::remove_all(g_root);
    benchmark::Shutdown();
    std::string all;
    for (const std::string& m : misses)
        all += (all.empty() ? "" : "; ") + m;
    std::printf("%s%s\n", all.empty() ? "all targets met" : "MISSED: ", all.c_str());
    return 0;
}
