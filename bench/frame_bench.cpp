// Drawing costs in the launcher's real window: made by create_window (the renderer the launcher
// chooses) on a real X display, at the size the launcher gives it on that screen. It needs an
// X display; for a 1600 x 900 window give it a 2286 x 1286 screen:
//   xvfb-run -a -s "-screen 0 2286x1286x24" build/linux-release/bench/frame_bench
// Each benchmark is repeated and interleaved at random with its reference, medians compared.
// cpu_ms counts every thread of the process, a renderer's own threads too.
// Targets:
//   BM_FocusMoveFrame <= 1.5 x BM_BareFrame (cpu_ms): frames as the loop draws them while the
//     focus moves (a key every third frame, the glide between), against a bare clear and
//     present in the same window.
//   BM_HomeFrame (the pulse only, the layers kept) <= 1.5 x BM_BareFrame.
//   BM_AtlasBuild40 < 20 ms; draw_text allocates nothing (allocs_per_call = 0).
// (bench/frame_cpu.sh measures the whole launcher process the same way; bench/startup.sh its
// start to first frame.)
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include "bench_verdicts.h"

#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/state.h"
#include "draw/font.h"
#include "draw/images.h"
#include "menu/actions.h"
#include "menu/menu_list.h"
#include "platform/system.h"
#include "shell/frame_key.h"
#include "shell/frame_loop.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Processor time of the whole process (every thread, so a renderer's own threads count too).
double process_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reports the process's processor time per iteration, in ms, as the counter cpu_ms.
class ProcessCpu {
  public:
    explicit ProcessCpu(benchmark::State& bench) : bench_(bench), start_(process_cpu_seconds()) {}
    ~ProcessCpu() {
        bench_.counters["cpu_ms"] = benchmark::Counter((process_cpu_seconds() - start_) * 1e3,
                                                       benchmark::Counter::kAvgIterations);
    }

  private:
    benchmark::State& bench_;
    double start_;
};

// A window, its software renderer and a launcher state with a font and a background picture.
struct Scene {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<LauncherState> state = std::make_unique<LauncherState>();

    explicit Scene(bool with_background) {
        SDL_Init(SDL_INIT_VIDEO);
        create_window(false, &window, &renderer);
        // Frames are paced by the benchmark, not by a vertical sync.
        if (renderer) SDL_SetRenderVSync(renderer, 0);
        state->window = window;
        state->renderer = state->draw_renderer = renderer;
        load_font(state->font, platform::system_font_candidates());
        if (with_background && renderer) state->background = make_background(renderer);
        // The home page as it stands once the page has faded in.
        rebuild_rows(*state);
        state->page_fade = 1;
        if (renderer) SDL_GetCurrentRenderOutputSize(renderer, &width, &height);
    }
    int width = 0;
    int height = 0;
    std::string label() const {
        const char* name = renderer ? SDL_GetRendererName(renderer) : nullptr;
        return std::to_string(width) + "x" + std::to_string(height) + " " + (name ? name : "");
    }
    ~Scene() {
        state.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    bool ok() const { return renderer && !state->font.data.empty(); }

    // A 1920 x 1080 photograph stand-in with some structure, as a static ABGR8888 texture.
    static Image make_background(SDL_Renderer* renderer) {
        const int w = 1920, h = 1080;
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<uint8_t>(x * 255 / w);
                p[1] = static_cast<uint8_t>(y * 255 / h);
                p[2] = static_cast<uint8_t>((x ^ y) & 255);
                p[3] = 255;
            }
        }
        SDL_Texture* texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
        return Image{texture, static_cast<float>(w), static_cast<float>(h), true};
    }
};

void BM_BareFrame(benchmark::State& bench) {
    Scene scene(false);
    if (!scene.ok()) return bench.SkipWithError("no renderer or font");
    bench.SetLabel(scene.label());
    ProcessCpu cpu(bench);
    for (auto _ : bench) {
        SDL_PumpEvents();
        SDL_SetRenderDrawColor(scene.renderer, 10, 14, 24, 255);
        SDL_RenderClear(scene.renderer);
        SDL_RenderPresent(scene.renderer);
    }
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond);

// Frames 1/60 s apart as the loop draws them (the key, then the frame) while the focus moves:
// Down and Up in turn every third frame, the markers gliding between.
void BM_FocusMoveFrame(benchmark::State& bench) {
    Scene scene(true);
    if (!scene.ok()) return bench.SkipWithError("no renderer or font");
    bench.SetLabel(scene.label());
    LauncherState& s = *scene.state;
    long frame = 0;
    ProcessCpu cpu(bench);
    for (auto _ : bench) {
        SDL_PumpEvents();
        if (frame++ % 3 == 0) s.focused_row = s.focused_row == 0 ? 1 : 0;
        s.anim_seconds += 1 / 60.0f;
        step_list_animations(s, 1 / 60.0f);
        const FrameKey key = frame_key(s, scene.width, scene.height, SDL_GetTicks());
        draw_frame(s, nullptr, &key);
        SDL_RenderPresent(scene.renderer);
    }
}
BENCHMARK(BM_FocusMoveFrame)->Unit(benchmark::kMillisecond);

// An idle home frame: 1/60 s of animation after the last one (the pulse; the drifting picture
// now and then).
void BM_HomeFrame(benchmark::State& bench) {
    const bool with_background = bench.range(0) != 0;
    Scene scene(with_background);
    if (!scene.ok()) return bench.SkipWithError("no renderer or font");
    bench.SetLabel(scene.label() + (with_background ? " background picture" : " gradient"));
    ProcessCpu cpu(bench);
    for (auto _ : bench) {
        SDL_PumpEvents();
        scene.state->anim_seconds += 1 / 60.0f;
        draw_frame(*scene.state, nullptr);
        SDL_RenderPresent(scene.renderer);
    }
}
BENCHMARK(BM_HomeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_AtlasBuild40(benchmark::State& bench) {
    Scene scene(false);
    if (!scene.ok()) return bench.SkipWithError("no renderer or font");
    Font& font = scene.state->font;
    for (auto _ : bench) {
        if (auto it = font.atlases.find(40); it != font.atlases.end()) {
            SDL_DestroyTexture(it->second.texture);
            font.atlases.erase(it);
        }
        benchmark::DoNotOptimize(atlas_for_size(font, scene.renderer, 40));
    }
}
BENCHMARK(BM_AtlasBuild40)->Unit(benchmark::kMillisecond);

void BM_DrawText(benchmark::State& bench) {
    Scene scene(false);
    if (!scene.ok()) return bench.SkipWithError("no renderer or font");
    const GlyphAtlas* atlas = atlas_for_size(scene.state->font, scene.renderer, 39.6f);
    long allocations = 0;
    for (auto _ : bench) {
        long before = g_allocations.load(std::memory_order_relaxed);
        draw_text(atlas, scene.renderer, 100, 200, "Installed. Press PLAY.", {1, 1, 1, 1});
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        SDL_FlushRenderer(scene.renderer);
    }
    bench.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);

// The window mode's start-up in-process: SDL, window and renderer, icon, font, pictures, the
// first frame presented; then the shutdown.
void BM_StartToFirstFrame(benchmark::State& bench) {
    auto work = std::filesystem::temp_directory_path() / "vorrin-bench-work";
    std::filesystem::create_directories(work / "fonts");
    auto fonts = platform::system_font_candidates();
    std::error_code ec;
    std::filesystem::copy_file(fonts.front(), work / "fonts" / "launcher.ttf",
                               std::filesystem::copy_options::overwrite_existing, ec);
    for (auto _ : bench) {
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD);
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        create_window(false, &window, &renderer);
        set_window_icon(window, logo_file(work));
        auto state = std::make_unique<LauncherState>();
        state->window = window;
        state->renderer = state->draw_renderer = renderer;
        load_font(state->font, font_candidates(work));
        load_images(state->renderer, work, state->logo, state->background);
        ++state->image_generation;
        draw_frame(*state, nullptr);
        SDL_RenderPresent(renderer);
        state.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    std::filesystem::remove_all(work, ec);
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::has_display(argv[0])) return 1;
    bench::MedianReporter reporter;
    bench::run_interleaved(argc, argv, reporter);
    bench::Verdicts verdicts;
    verdicts.ratio(reporter, "CPU a frame while the focus moves, against a bare frame",
                   "BM_FocusMoveFrame", "BM_BareFrame", "cpu_ms", 1.5);
    verdicts.ratio(reporter, "CPU of an idle home frame, against a bare frame", "BM_HomeFrame/1",
                   "BM_BareFrame", "cpu_ms", 1.5);
    verdicts.below(reporter, "atlas of 40 px built", "BM_AtlasBuild40", "", 20, "ms");
    double allocs = 1;
    if (!reporter.figure("BM_DrawText", "allocs_per_call", allocs) || allocs != 0) {
        std::printf("draw_text allocates %.0f times a call (target 0) MISSED\n", allocs);
        verdicts.miss("draw_text allocations");
    } else {
        std::printf("draw_text allocates nothing (target 0)\n");
    }
    benchmark::Shutdown();
    return verdicts.last_line();
}
