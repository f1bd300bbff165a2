// Drawing costs on SDL's software renderer at 1600 x 900 (SDL_VIDEO_DRIVER=dummy).
//
// Targets:
//   BM_HomeFrame/1 and BM_HomeFrame/0 (the picture, the gradient) <= 3 x BM_BareFrame: a home
//     frame, 1/60 s of animation after the last one, against a bare clear and present.
//   BM_HomeFrame/1 / BM_ReferenceFrame/1 <= 2: against a frame that only clears, draws the
//     background picture as the launcher used to every frame, and presents.
//   BM_AtlasBuild40 < 20 ms, and draw_text allocates nothing (counter allocs_per_call = 0).
//   BM_StartToFirstFrame < 150 ms (with bench/startup.sh for the whole process and its memory).
// Run: build/linux-release/bench/frame_bench (from any folder; it needs fonts-dejavu-core).
// With BENCH_X11=1 and DISPLAY set it uses SDL's default renderer in a shown X window instead
// (under Xvfb: OpenGL on Mesa's llvmpipe); cpu_ms then counts the renderer's threads too.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "draw/font.h"
#include "draw/images.h"
#include "menu/actions.h"
#include "platform/system.h"
#include "shell/frame_loop.h"
#include "shell/state.h"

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
        const bool x11 = std::getenv("BENCH_X11") != nullptr;
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, x11 ? "x11" : "dummy");
        SDL_Init(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("bench", 1600, 900, x11 ? 0 : SDL_WINDOW_HIDDEN);
        renderer = SDL_CreateRenderer(window, x11 ? nullptr : SDL_SOFTWARE_RENDERER);
        state->window = window;
        state->renderer = state->draw_renderer = renderer;
        load_font(state->font, platform::system_font_candidates());
        if (with_background) state->background = make_background(renderer);
        // The home page as it stands once the page has faded in.
        rebuild_rows(*state);
        state->page_fade = 1;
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

// The reference: clear, the background picture drawn as the frame draws it (scaled to cover,
// colour-modulated, drifting), present. Arg 0 leaves out the modulation, which on the software
// renderer alone costs more than everything else in the frame.
void BM_ReferenceFrame(benchmark::State& bench) {
    const bool modulated = bench.range(0) != 0;
    Scene scene(true);
    if (!scene.ok()) return bench.SkipWithError("no renderer or font");
    bench.SetLabel(modulated ? "background as drawn" : "background without modulation");
    const Image& bg = scene.state->background;
    float t = 0;
    ProcessCpu cpu(bench);
    for (auto _ : bench) {
        t += 1 / 60.0f;
        SDL_SetRenderDrawColor(scene.renderer, 10, 14, 24, 255);
        SDL_RenderClear(scene.renderer);
        float s =
            std::max(1600 / bg.width, 900 / bg.height) * (1.08f + 0.02f * std::sin(0.07f * t));
        SDL_FRect dest{(1600 - bg.width * s) / 2 + 0.012f * 1600 * std::sin(0.05f * t),
                       (900 - bg.height * s) / 2, bg.width * s, bg.height * s};
        if (modulated) SDL_SetTextureColorModFloat(bg.texture, 0.86f, 0.86f, 0.9f);
        SDL_RenderTexture(scene.renderer, bg.texture, nullptr, &dest);
        SDL_RenderPresent(scene.renderer);
    }
}
BENCHMARK(BM_ReferenceFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BareFrame(benchmark::State& bench) {
    Scene scene(false);
    if (!scene.ok()) return bench.SkipWithError("no renderer or font");
    ProcessCpu cpu(bench);
    for (auto _ : bench) {
        SDL_SetRenderDrawColor(scene.renderer, 10, 14, 24, 255);
        SDL_RenderClear(scene.renderer);
        SDL_RenderPresent(scene.renderer);
    }
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond);

// The worst home frame: the drifting picture has moved, so the backdrop is drawn again.
void BM_HomeFrameNewBackdrop(benchmark::State& bench) {
    Scene scene(true);
    if (!scene.ok()) return bench.SkipWithError("no renderer or font");
    ProcessCpu cpu(bench);
    for (auto _ : bench) {
        scene.state->anim_seconds += 1;
        draw_frame(*scene.state, nullptr);
        SDL_RenderPresent(scene.renderer);
    }
}
BENCHMARK(BM_HomeFrameNewBackdrop)->Unit(benchmark::kMillisecond);

void BM_HomeFrame(benchmark::State& bench) {
    const bool with_background = bench.range(0) != 0;
    Scene scene(with_background);
    if (!scene.ok()) return bench.SkipWithError("no renderer or font");
    bench.SetLabel(with_background ? "background picture" : "gradient");
    ProcessCpu cpu(bench);
    for (auto _ : bench) {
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
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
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
        create_window(true, &window, &renderer);
        set_window_icon(window, logo_file(work));
        auto state = std::make_unique<LauncherState>();
        state->window = window;
        state->renderer = state->draw_renderer = renderer;
        load_font(state->font, font_candidates(work));
        load_images(*state, work);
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

BENCHMARK_MAIN();
