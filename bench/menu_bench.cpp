// Menu costs: rebuilding the home page's rows (which reads the installation's files), and a
// frame of a full 14-row page on SDL's software renderer at 1600 x 900.
//
// Targets:
//   BM_RebuildHomeRows < 1 ms with a warm file cache; BM_ReadHomeFiles is the reference: the
//     same files opened and read once each without any of the row logic.
//   BM_ListFrame/14 / BM_ListFrame/0 <= 2: a frame with 14 rows against the same frame with
//     no rows.
// Run: build/linux-release/bench/menu_bench (it needs fonts-dejavu-core).
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "draw/font.h"
#include "install/install_state.h"
#include "menu/pages.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "shell/frame_loop.h"
#include "shell/paths.h"
#include "shell/state.h"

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

// Arg: the number of rows on the page (its labels and values as long as the settings page's).
void BM_ListFrame(benchmark::State& bench) {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bench", 1600, 900, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, SDL_SOFTWARE_RENDERER);
    {
        InstalledTree tree;
        LauncherState& s = *tree.state;
        s.window = window;
        s.renderer = s.draw_renderer = renderer;
        load_font(s.font, platform::system_font_candidates());
        if (!renderer || s.font.data.empty()) {
            bench.SkipWithError("no renderer or font");
        } else {
            s.page = MenuPage::Settings;
            rebuild_rows(s);
            s.rows.resize(static_cast<size_t>(bench.range(0)));
            s.page_fade = 1;
            for (auto _ : bench) {
                s.anim_seconds += 1 / 60.0f;
                s.focused_row = s.rows.empty() ? 0 : (s.focused_row + 1) % s.rows.size();
                draw_frame(s, nullptr);
                SDL_RenderPresent(renderer);
            }
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_ListFrame)->Arg(0)->Arg(14)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
