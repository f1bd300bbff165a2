// Frames per second of the window while an installer floods it, drawn as the frame loop draws
// them: the installer step (lines within its time budget), then the whole frame, then present,
// in the launcher's real window (create_window, on a real X display; vertical sync off, so that
// nothing but the work holds it back).
// Floods (install.py under the system's Python, ending with 1):
//   new-ids     320,000 "step" events with new ids
//   plan-walk   a plan of 100,000 steps, each then started and ended
//   wide-array  five 8 MB progress lines holding about 4 million zeros each
//   long-number five 8 MB progress lines holding a number of 8 million digits
//   plain       200,000 plain lines of 100 bytes
// Reference in the same run: the frames per second of the same window with no installer.
// Target: 30 frames a second or more during every flood (the slowest second counts).
// Run: xvfb-run -a -s "-screen 0 2286x1286x24" build/linux-release/bench/flood_frames [seconds per
//      flood, default 4]
#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/state.h"
#include "draw/font.h"
#include "install/pipeline.h"
#include "menu/outcome.h"
#include "menu/pages.h"
#include "platform/process.h"
#include "shell/frame_loop.h"

namespace fs = std::filesystem;

namespace {

const char* const kFloods[][2] = {
    {"new-ids", R"(for i in range(320000):
    line('##vesk {"ev":"step","id":"s%d","state":"start"}' % i))"},
    {"plan-walk",
     R"(line('##vesk {"ev":"plan","steps":[' + ",".join('{"id":"s%d","title":"Step %d","est_s":2}' % (i, i) for i in range(100000)) + ']}')
for i in range(100000):
    line('##vesk {"ev":"step","id":"s%d","state":"start"}' % i)
    line('##vesk {"ev":"step","id":"s%d","state":"done"}' % i))"},
    {"wide-array", R"(for _ in range(5):
    line('##vesk {"ev":"progress","done":[' + "0," * 4000000 + '0]}'))"},
    {"long-number", R"(for _ in range(5):
    line('##vesk {"ev":"progress","done":0.' + "1" * 8000000 + '}'))"},
    {"plain", R"(for i in range(200000):
    line("x" * 99))"},
};

struct Rate {
    double average = 0;     // frames a second
    double longest_ms = 0;  // the longest frame: 33 ms or less is 30 frames a second or more
};

// Frames drawn as the loop draws them, for `seconds` or until the installer is done.
Rate run_frames(LauncherState& state, double seconds, bool until_done) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto frame_start = start;
    int frames = 0;
    double longest = 0;
    while (true) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        apply_outcome(state, step_installer_child(state));
        draw_frame(state, nullptr);
        SDL_RenderPresent(state.renderer);
        ++frames;
        const auto now = clock::now();
        longest =
            std::max(longest, std::chrono::duration<double, std::milli>(now - frame_start).count());
        frame_start = now;
        const double total = std::chrono::duration<double>(now - start).count();
        if (total >= seconds && (!until_done || !installer_busy(state))) {
            return {frames / total, longest};
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4;
    const fs::path root = fs::temp_directory_path() /
                          ("vorrin_flood_frames_" + std::to_string(platform::current_process_id()));
    const fs::path port = root / "port";
    fs::create_directories(port / "build" / "work");
    fs::create_directories(port / "scripts");
    resolve_paths_from(port / "build" / "work" / "VorrinLauncher.exe");
    std::ofstream(port / "build" / "python_path.txt") << "/usr/bin/python3\r\n";

    if (!std::getenv("DISPLAY")) {
        std::printf(
            "flood_frames draws in the real window and needs an X display\nMISSED: no "
            "display\n");
        return 1;
    }
    if (!SDL_Init(SDL_INIT_VIDEO)) return 1;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (!create_window(false, &window, &renderer)) return 1;
    SDL_SetRenderVSync(renderer, 0);
    auto state = std::make_unique<LauncherState>();
    state->window = window;
    state->renderer = renderer;
    state->draw_renderer = renderer;
    load_font(state->font, {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
    state->page = MenuPage::Install;
    rebuild_rows(*state);

    std::string misses;
    Rate idle = run_frames(*state, seconds, false);
    std::printf("%-12s %7.1f frames a second, longest frame %6.1f ms (the reference)\n",
                "no installer", idle.average, idle.longest_ms);
    for (const auto& flood : kFloods) {
        std::ofstream(port / "scripts" / "install.py")
            << "import sys\nout = sys.stdout.buffer\ndef line(text):\n"
               "    out.write(text.encode() + b'\\n')\n"
            << flood[1] << "\nout.flush()\nsys.exit(1)\n";
        state->dump_folder = "/dump";
        state->page = MenuPage::Install;
        apply_outcome(*state, start_install_run(*state));
        const auto start = std::chrono::steady_clock::now();
        Rate rate = run_frames(*state, 0.5, true);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-12s %7.1f frames a second, longest frame %6.1f ms, %d steps, %.1f s: %s\n",
                    flood[0], rate.average, rate.longest_ms,
                    static_cast<int>(state->install_steps.size()), took,
                    state->install_error.empty() ? state->install_hint.substr(0, 40).c_str()
                                                 : state->install_error.substr(0, 40).c_str());
        const bool met = rate.longest_ms <= 1000.0 / 30;
        std::printf("%-12s longest frame %.1f ms (target 30 frames a second: at most 33.3 ms)%s\n",
                    flood[0], rate.longest_ms, met ? "" : " MISSED");
        if (!met) misses += std::string(misses.empty() ? "" : "; ") + flood[0];
        state->install_phase = InstallPhase::Idle;
    }
    state.reset();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    std::error_code ec;
    fs::remove_all(root, ec);
    std::printf("%s%s\n", misses.empty() ? "all targets met" : "MISSED: ", misses.c_str());
    return 0;
}
