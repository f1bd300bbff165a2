// Menu costs: rebuilding the home page's rows (which reads the installation's files), and frames
// of a full 14-row page in the launcher's real window (create_window, on a real X display).
// Each benchmark is repeated and interleaved at random with its reference, medians compared.
//
// Targets:
//   BM_RebuildHomeRows < 1 ms with a warm file cache; its reference BM_ReadHomeFiles, the same
//     files opened and read once each without any of the row logic, is printed beside it.
//   BM_ListFrame/14 <= 1.5 x BM_BareFrame (cpu_ms): frames of 14 rows with the focus moving
//     every third frame, against a bare clear and present in the same window. (The same page
//     without rows was the reference before: a frame with nothing to draw but the layers.)
// Run: xvfb-run -a -s "-screen 0 2286x1286x24" build/linux-release/bench/menu_bench
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bench_verdicts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/state.h"
#include "draw/font.h"
#include "install/install_state.h"
#include "menu/menu_list.h"
#include "menu/pages.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "shell/frame_loop.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// An installed tree: the build, the scripts with their version, a usable game folder whose
// main program is the 1.0.4 one (header and program headers only), a graphics.ini.
struct InstalledTree {
    fs::path root = fs::temp_directory_path() / "vorrin-bench-menu";
    std::unique_ptr<LauncherState> state = std::make_unique<LauncherState>();

    InstalledTree() {
        fs::remove_all(root);
        fs::path build = root / "port" / "build";
        write(build / "work" / "vorrin_native.exe", "exe");
        write(build / "work" / "vorrin_game.dll", "dll");
        write(root / "port" / "scripts" / "install.py", "");
        write(root / "port" / "version.txt", "1.2\n");
        write(build / "install_state.json", R"({"version": "1.2", "steps": [1, 2, 3]})");
        write(build / "config" / "graphics.ini",
              "; written by hand\nwindow = borderless\nwidth = 1920\nheight = 1080\n"
              "resolution_scale = 1.5\nvolume = 70\nlanguage = de\n");
        std::string elf(64 + 2 * 56, '\0');
        std::memcpy(elf.data(),
                    "\x7f"
                    "ELF",
                    4);
        elf[32] = 64;
        elf[56] = 2;
        elf[64] = 6;
        elf[64 + 56] = 1;
        uint64_t size = 39244368;
        std::memcpy(elf.data() + 64 + 56 + 32, &size, 8);
        write(root / "dump" / "exefs" / "main.elf", elf);
        fs::create_directories(root / "dump" / "romfs");
        resolve_paths_from(build / "work" / "VorrinLauncher.exe");
        state->game_folder = root / "dump";
        state->graphics_ini.load(paths().graphics_ini);
        state->launcher_ini.load(paths().launcher_ini);
    }
    ~InstalledTree() {
        state.reset();
        fs::remove_all(root);
    }
};

void BM_RebuildHomeRows(benchmark::State& bench) {
    InstalledTree tree;
    rebuild_rows(*tree.state);
    if (tree.state->rows.at(1).value != "1.0.4") return bench.SkipWithError("tree not usable");
    for (auto _ : bench) {
        rebuild_rows(*tree.state);
        benchmark::DoNotOptimize(tree.state->rows.data());
    }
}
BENCHMARK(BM_RebuildHomeRows)->Unit(benchmark::kMicrosecond);

void BM_ReadHomeFiles(benchmark::State& bench) {
    InstalledTree tree;
    const PathSet& p = paths();
    const fs::path files[] = {p.graphics_ini,
                              p.native_exe,
                              p.work_dir / "vorrin_game.dll",
                              p.port_dir / "scripts" / "install.py",
                              p.port_dir / "version.txt",
                              p.build_dir / "install_state.json",
                              tree.root / "dump" / "exefs" / "main.elf"};
    for (auto _ : bench) {
        for (const fs::path& f : files)
            benchmark::DoNotOptimize(platform::read_file(f));
    }
}
BENCHMARK(BM_ReadHomeFiles)->Unit(benchmark::kMicrosecond);

double process_cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec)) /
           1e3;
}

// The launcher's window as it makes it, without vertical sync (the benchmark paces it).
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    Window() {
        SDL_Init(SDL_INIT_VIDEO);
        create_window(false, &window, &renderer);
        if (renderer) SDL_SetRenderVSync(renderer, 0);
    }
    ~Window() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

void BM_BareFrame(benchmark::State& bench) {
    Window w;
    if (!w.renderer) return bench.SkipWithError("no window");
    const double start = process_cpu_ms();
    for (auto _ : bench) {
        SDL_PumpEvents();
        SDL_SetRenderDrawColor(w.renderer, 10, 14, 24, 255);
        SDL_RenderClear(w.renderer);
        SDL_RenderPresent(w.renderer);
    }
    bench.counters["cpu_ms"] =
        benchmark::Counter(process_cpu_ms() - start, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond);

// Arg: the number of rows on the page (its labels and values as long as the settings page's).
void BM_ListFrame(benchmark::State& bench) {
    Window w;
    {
        InstalledTree tree;
        LauncherState& s = *tree.state;
        s.window = w.window;
        s.renderer = s.draw_renderer = w.renderer;
        load_font(s.font, platform::system_font_candidates());
        if (!w.renderer || s.font.data.empty()) {
            bench.SkipWithError("no renderer or font");
        } else {
            s.page = MenuPage::Settings;
            rebuild_rows(s);
            s.rows.resize(static_cast<size_t>(bench.range(0)));
            s.page_fade = 1;
            long frame = 0;
            const double start = process_cpu_ms();
            for (auto _ : bench) {
                SDL_PumpEvents();
                s.anim_seconds += 1 / 60.0f;
                if (frame++ % 3 == 0 && !s.rows.empty())
                    s.focused_row = (s.focused_row + 1) % static_cast<int>(s.rows.size());
                step_list_animations(s, 1 / 60.0f);
                draw_frame(s, nullptr);
                SDL_RenderPresent(w.renderer);
            }
            bench.counters["cpu_ms"] =
                benchmark::Counter(process_cpu_ms() - start, benchmark::Counter::kAvgIterations);
        }
    }
}
BENCHMARK(BM_ListFrame)->Arg(14)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::has_display(argv[0])) return 1;
    bench::MedianReporter reporter;
    bench::run_interleaved(argc, argv, reporter);
    bench::Verdicts verdicts;
    double read = 0;
    if (reporter.figure("BM_ReadHomeFiles", "", read))
        std::printf("reference: the home page's files read alone, %.3g ms\n", read);
    verdicts.below(reporter, "home rows rebuilt", "BM_RebuildHomeRows", "", 1, "ms");
    verdicts.ratio(reporter, "CPU a frame of 14 rows while the focus moves, against a bare frame",
                   "BM_ListFrame/14", "BM_BareFrame", "cpu_ms", 1.5);
    benchmark::Shutdown();
    return verdicts.last_line();
}
