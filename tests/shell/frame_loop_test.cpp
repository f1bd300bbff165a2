#include "shell/frame_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/state.h"
#include "draw/font.h"
#include "draw/images.h"
#include "draw/render_fixture.h"
#include "menu/menu_list.h"
#include "platform/process.h"
#include "platform/text.h"
#include "shell/backdrop.h"
#include "support/captured_stdout.h"
#include "support/menu_rows.h"
#include "support/system.h"
#include "support/temp_tree.h"

namespace {

TEST(WindowSize, FromUsableBounds) {
    struct Row {
        bool ok;
        int w, h;
        int want_w, want_h;
    };
    const Row rows[] = {
        {true, 2560, 1400, 1792, 1008}, {true, 1920, 1040, 1344, 756},
        {true, 1920, 900, 1280, 720},  // the 80 % height limit
        {false, 2560, 1400, 1600, 900}, {true, 0, 1080, 1600, 900},
        {true, 1920, -1, 1600, 900},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.ok << " " << row.w << "x" << row.h);
        WindowSize s = initial_window_size(row.ok, row.w, row.h);
        EXPECT_EQ(s.width, row.want_w);
        EXPECT_EQ(s.height, row.want_h);
    }
}

// The whole window, frame and all, lies inside the display's usable area from its first frame;
// the smallest window a small screen allows keeps the 16:9 shape.
TEST(WindowPlace, TheWholeWindowStaysInsideTheUsableArea) {
    struct Row {
        const char* name;
        int x, y, w, h;
        int want_w, want_h, want_min_w, want_min_h;
    };
    const Row rows[] = {
        {"a 1440p monitor", 0, 0, 2560, 1400, 1792, 1008, 960, 540},
        {"a second monitor, a panel on top", 1920, 40, 1920, 1000, 1344, 756, 960, 540},
        {"a laptop: the formula is under the minimum", 0, 0, 1366, 728, 960, 540, 960, 540},
        {"a netbook", 0, 0, 1024, 600, 960, 540, 960, 540},
        {"an 800 x 1280 handheld", 0, 0, 800, 1280, 788, 443, 788, 443},
        {"a 720 x 1280 handheld", 0, 0, 720, 1280, 708, 398, 708, 398},
        {"a short screen", 0, 0, 1280, 400, 647, 364, 647, 364},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WindowFrame frame{30, 6, 6, 6};
        const WindowPlace p = first_window_place(true, row.x, row.y, row.w, row.h, frame);
        EXPECT_FALSE(p.centred);
        EXPECT_EQ(p.width, row.want_w);
        EXPECT_EQ(p.height, row.want_h);
        EXPECT_EQ(p.min_width, row.want_min_w);
        EXPECT_EQ(p.min_height, row.want_min_h);
        EXPECT_GE(p.x - frame.left, row.x);
        EXPECT_GE(p.y - frame.top, row.y);
        EXPECT_LE(p.x + p.width + frame.right, row.x + row.w);
        EXPECT_LE(p.y + p.height + frame.bottom, row.y + row.h);
    }
    // No usable area known: SDL centres a 1600 x 900 window, the minimum is 960 x 540.
    for (const WindowPlace& p :
         {first_window_place(false, 0, 0, 2560, 1400), first_window_place(true, 0, 0, 0, 1080),
          first_window_place(true, 0, 0, 10, 10)}) {
        EXPECT_TRUE(p.centred);
        EXPECT_EQ(p.width, 1600);
        EXPECT_EQ(p.height, 900);
        EXPECT_EQ(p.min_width, 960);
        EXPECT_EQ(p.min_height, 540);
    }
}

// The window is made at that size, with that minimum, on the display SDL reports.
TEST(WindowPlace, TheWindowIsMadeWhereItFits) {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ASSERT_TRUE(create_window(true, &window, &renderer)) << SDL_GetError();
    SDL_Rect usable{};
    ASSERT_TRUE(SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable));
    const WindowPlace p = first_window_place(true, usable.x, usable.y, usable.w, usable.h);
    int w = 0, h = 0, min_w = 0, min_h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowMinimumSize(window, &min_w, &min_h);
    EXPECT_EQ(w, p.width);
    EXPECT_EQ(h, p.height);
    EXPECT_EQ(min_w, p.min_width);
    EXPECT_EQ(min_h, p.min_height);
    EXPECT_LE(w, usable.w);
    EXPECT_LE(h, usable.h);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

// The renderer is chosen from what the display offers before any window exists.
TEST(RendererChoice, SoftwareWhereNoGraphicsCardWouldDraw) {
    using Names = std::vector<std::string>;
    const Names xvfb = {"BIG-REQUESTS", "Composite", "GLX", "MIT-SHM", "Present", "RENDER"};
    const Names mesa_card = {"BIG-REQUESTS", "DRI2", "DRI3", "GLX", "Present", "RENDER"};
    const Names dri2_only = {"DRI2", "GLX"};
    const Names nvidia = {"GLX", "NV-CONTROL", "NV-GLX", "RENDER"};
    struct Row {
        const char* driver;
        const char* display;
        std::optional<Names> extensions;
        bool software;
    };
    const Row rows[] = {
        {"x11", ":99", xvfb, true},                  // Xvfb: GLX, but nothing direct
        {"x11", ":0", mesa_card, false},             // a card with Mesa's drivers
        {"x11", "unix:0.0", dri2_only, false},       // an older Mesa server
        {"x11", ":1", nvidia, false},                // NVIDIA's own driver
        {"x11", "localhost:10.0", mesa_card, true},  // forwarded over ssh: not direct
        {"x11", "buildhost:0", nvidia, true},
        {"x11", "/tmp/launch-x/org.x:0", mesa_card, false},  // a socket path is local
        {"x11", ":0", Names{}, true},                        // a server with no extensions
        {"x11", ":0", std::nullopt, false},                  // not reached: SDL's default decides
        {"dummy", "", std::nullopt, true},
        {"offscreen", "", std::nullopt, true},
        {"windows", "", std::nullopt, false},
        {"wayland", ":0", xvfb, false},  // the X facts belong to the x11 driver only
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.driver << " " << row.display);
        DisplayFacts facts{row.driver, row.display, row.extensions};
        EXPECT_EQ(software_renderer_only(facts), row.software);
    }
}

TEST(RendererChoice, TheWindowIsMadeAsTheFirstRendererNeedsIt) {
    struct Row {
        const char* driver;
        uint64_t flag;
    };
    const Row rows[] = {
        {"opengl", SDL_WINDOW_OPENGL},
        {"opengles2", SDL_WINDOW_OPENGL},
        {"vulkan", SDL_WINDOW_VULKAN},
        {"metal", SDL_WINDOW_METAL},
        {"direct3d11", 0},
        {"software", 0},
        {"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.driver);
        EXPECT_EQ(graphics_flag_for(row.driver), row.flag);
    }
}

TEST(FrameStep, SecondsSinceThePreviousFrameClampedToATenth) {
    struct Row {
        uint64_t previous, now;
        float want;
    };
    const Row rows[] = {
        {1000, 1000, 0},      {0, 16666667, 0.016666667f}, {5000000000ull, 5100000000ull, 0.1f},
        {0, 100000001, 0.1f}, {0, 7000000000ull, 0.1f},  // a stall: the animations do not jump
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.now - row.previous);
        uint64_t previous = row.previous;
        EXPECT_NEAR(frame_step_seconds(previous, row.now), row.want, 1e-6f);
        EXPECT_EQ(previous, row.now);
    }
}

// The frame drawn into a 1600 x 900 canvas on SDL's software renderer.
class Frame : public testing::Test {
  protected:
    SoftwareCanvas canvas{1600, 900};
    LauncherState state;
    TempFolder work;

    void SetUp() override {
        ASSERT_TRUE(canvas.ok()) << SDL_GetError();
        state.window = canvas.window();
        state.renderer = state.draw_renderer = canvas.renderer();
    }
    void draw() {
        draw_frame(state, canvas.target());
        canvas.read();
    }
};

// The gradient under the four shades, as the frame's palette defines them.
Rgba expected_home_pixel(int px, int py, float W = 1600, float H = 900) {
    float x = px + 0.5f, y = py + 0.5f, u = x / W, v = y / H;
    const float tl[3] = {0.1f, 0.42f, 0.7f}, tr[3] = {0.2f, 0.6f, 0.8f}, br[3] = {0.1f, 0.3f, 0.2f},
                bl[3] = {0.05f, 0.18f, 0.32f};
    float c[3];
    for (int i = 0; i < 3; ++i) {
        // The quad is two triangles split along its top-left to bottom-right diagonal.
        c[i] = u >= v ? tl[i] * (1 - u) + tr[i] * (u - v) + br[i] * v
                      : tl[i] * (1 - v) + br[i] * u + bl[i] * (v - u);
    }
    float keep = 1;
    if (x < 0.3f * W) keep *= 1 - (0.84f - 0.26f * x / (0.3f * W));
    if (x >= 0.3f * W && x < 0.68f * W) keep *= 1 - 0.58f * (1 - (x - 0.3f * W) / (0.38f * W));
    if (y >= 0.62f * H) keep *= 1 - 0.7f * (y - 0.62f * H) / (0.38f * H);
    if (y < 0.16f * H) keep *= 1 - 0.3f * (1 - y / (0.16f * H));
    auto byte = [&](float f) { return static_cast<int>(std::lround(f * keep * 255)); };
    return {byte(c[0]), byte(c[1]), byte(c[2]), 255};
}

TEST_F(Frame, GradientUnderTheShadesWithoutABackground) {
    draw();
    EXPECT_EQ(state.canvas_width, 1600);
    EXPECT_EQ(state.canvas_height, 900);
    const std::pair<int, int> points[] = {{0, 0},      {1599, 0},   {1599, 899}, {0, 899},
                                          {300, 700},  {1200, 300}, {700, 50},   {1000, 600},
                                          {1550, 880}, {800, 450}};
    for (auto [x, y] : points) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        Rgba want = expected_home_pixel(x, y);
        EXPECT_TRUE(near(canvas.pixel(x, y), want, 3)) << canvas.pixel(x, y) << " want " << want;
    }
}

// The current target holds the home page's gradient under the shades at 960 x 540.
void expect_gradient_at_960x540(SDL_Renderer* renderer) {
    SDL_Surface* raw = SDL_RenderReadPixels(renderer, nullptr);
    ASSERT_NE(raw, nullptr);
    SDL_Surface* pixels = SDL_ConvertSurface(raw, SDL_PIXELFORMAT_ABGR8888);
    SDL_DestroySurface(raw);
    ASSERT_NE(pixels, nullptr);
    for (auto [x, y] : {std::pair{0, 0}, {959, 539}, {200, 300}, {500, 100}, {700, 400}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        const auto* p = static_cast<const uint8_t*>(pixels->pixels) + y * pixels->pitch + x * 4;
        Rgba got{p[0], p[1], p[2], p[3]};
        Rgba want = expected_home_pixel(x, y, 960, 540);
        EXPECT_TRUE(near(got, want, 3)) << got << " want " << want;
    }
    SDL_DestroySurface(pixels);
}

TEST_F(Frame, ShadesFollowAChangeOfOutputSize) {
    draw();
    SDL_Texture* small = SDL_CreateTexture(canvas.renderer(), SDL_PIXELFORMAT_ABGR8888,
                                           SDL_TEXTUREACCESS_TARGET, 960, 540);
    ASSERT_NE(small, nullptr);
    draw_frame(state, small);
    EXPECT_EQ(state.canvas_width, 960);
    expect_gradient_at_960x540(canvas.renderer());
}

// The shades drawn early on another thread give the first frame the pixels of shades drawn by
// the frame itself, with and without a picture under them; shades of another size go unused.
TEST_F(Frame, ShadesDrawnEarlyGiveTheSameFrame) {
    auto frame = [&](bool early) {
        forget_backdrop(state);
        if (early) draw_shades_early(canvas.renderer());
        draw();
        std::vector<Rgba> pixels;
        for (int y = 0; y < 900; ++y) {
            for (int x = 0; x < 1600; ++x)
                pixels.push_back(canvas.pixel(x, y));
        }
        return pixels;
    };
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "over a picture" : "over the gradient");
        if (picture)
            state.background = load_image_texture(canvas.renderer(), test_file("halves.png"));
        const std::vector<Rgba> drawn = frame(false);
        const std::vector<Rgba> early = frame(true);
        ASSERT_EQ(drawn.size(), early.size());
        int differ = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            differ += near(drawn[i], early[i], 0) ? 0 : 1;
        EXPECT_EQ(differ, 0);
    }
    // Made for a 1600 x 900 output, not taken by a 960 x 540 frame (over the gradient).
    SDL_DestroyTexture(state.background.texture);
    state.background = Image{};
    SDL_Texture* small = SDL_CreateTexture(canvas.renderer(), SDL_PIXELFORMAT_ABGR8888,
                                           SDL_TEXTUREACCESS_TARGET, 960, 540);
    ASSERT_NE(small, nullptr);
    forget_backdrop(state);
    draw_shades_early(canvas.renderer());
    draw_frame(state, small);
    expect_gradient_at_960x540(canvas.renderer());
    SDL_DestroyTexture(small);
    drop_early_shades();
}

// A new pixel size (a resize, or a monitor of another scale) is laid out by the next frame,
// and the mouse meets the rows where that frame draws them.
TEST_F(Frame, TheMouseMeetsTheRowsAtANewPixelSize) {
    state.page = MenuPage::Home;
    for (const char* label : {"PLAY", "GAME", "SETTINGS", "SAVE DATA", "CONTROLS", "MORE"})
        state.rows.push_back({label, "", RowAction::ShowsValue});
    state.rows.push_back({"QUIT", "", RowAction::Quit});
    state.page_fade = 1;
    draw();
    // 1600 x 900: QUIT's baseline at (0.43 + 6 x 0.34 / 6) H = 693, labels from x 136.
    EXPECT_EQ(row_at(state, 150, 690), 6);
    SDL_Texture* tall = SDL_CreateTexture(canvas.renderer(), SDL_PIXELFORMAT_ABGR8888,
                                          SDL_TEXTUREACCESS_TARGET, 1080, 1920);
    ASSERT_NE(tall, nullptr);
    draw_frame(state, tall);
    // 1080 x 1920 sizes by U = 607.5: the pitch is 0.075 U = 45.6, so QUIT stands at
    // 825.6 + 6 x 45.6 = 1099, labels from x 91.8.
    EXPECT_EQ(row_at(state, 150, 690), -1);
    EXPECT_EQ(row_at(state, 110, 1096), 6);
    EXPECT_EQ(row_at(state, 110, 1096 - 45.6f), 5);
    SDL_DestroyTexture(tall);
}

TEST_F(Frame, BackgroundCoversTheCanvasAndDrifts) {
    state.background = load_image_texture(canvas.renderer(), test_file("halves.png"));
    ASSERT_NE(state.background.texture, nullptr);
    auto red = [](Rgba c) { return c.r > 100 && c.b < 10; };
    auto blue = [](Rgba c) { return c.b > 100 && c.r < 10; };

    draw();  // t = 0: the border of the halves is at the centre
    EXPECT_TRUE(red(canvas.pixel(790, 400))) << canvas.pixel(790, 400);
    EXPECT_TRUE(blue(canvas.pixel(810, 400))) << canvas.pixel(810, 400);
    // Modulated by (0.86, 0.86, 0.9) where no shade lies; the edges are covered.
    canvas.expect_pixels({{1400, 400, {0, 0, 230, 255}}, {1599, 450, {0, 0, 230, 255}}}, 2);

    state.anim_seconds = 10 * 3.1415927f;  // sin(0.05 t) = 1: the picture is 0.012 W right
    draw();
    EXPECT_TRUE(red(canvas.pixel(812, 400))) << canvas.pixel(812, 400);
    EXPECT_TRUE(blue(canvas.pixel(826, 400))) << canvas.pixel(826, 400);
}

TEST_F(Frame, DrawnTitleInWhiteAndOrangeWithAFontAndNoLogo) {
    ASSERT_TRUE(load_font(state.font, {test_file("font.ttf")}));
    draw();
    EXPECT_GT(canvas.count(100, 100, 400, 160, {255, 255, 255, 255}, 30), 400);
    EXPECT_GT(canvas.count(100, 188, 360, 220, {250, 178, 76, 255}, 30), 100);
    // The shadows: darker than the bare frame just right of and below the strokes.
    int darker = 0;
    for (int y = 100; y < 165; ++y) {
        for (int x = 100; x < 400; ++x) {
            Rgba got = canvas.pixel(x, y), bare = expected_home_pixel(x, y);
            if (got.r + got.g + got.b + 6 < bare.r + bare.g + bare.b) ++darker;
        }
    }
    EXPECT_GT(darker, 50);
}

TEST_F(Frame, NoFontNoTextButShapesStillDrawn) {
    draw();
    EXPECT_EQ(canvas.count(100, 100, 400, 220, {255, 255, 255, 255}, 60), 0);
    EXPECT_EQ(canvas.count(100, 188, 360, 220, {250, 178, 76, 255}, 40), 0);
    canvas.expect_pixels({{1599, 0, expected_home_pixel(1599, 0)}}, 3);
}

TEST_F(Frame, LogoInPlaceOfTheTextKeepingItsSeeThroughParts) {
    ASSERT_TRUE(load_font(state.font, {test_file("font.ttf")}));
    state.logo = load_image_texture(canvas.renderer(), test_file("alpha.png"));
    ASSERT_NE(state.logo.texture, nullptr);
    draw();
    // 40 x 20 shown 0.3 H high at (0.055 W, 0.055 H): x 88 ... 628, y 49.5 ... 319.5.
    canvas.expect_pixels({{500, 200, {30, 60, 250, 255}}, {620, 315, {30, 60, 250, 255}}}, 0);
    canvas.expect_pixels(
        {{200, 200, expected_home_pixel(200, 200)}, {640, 200, expected_home_pixel(640, 200)}}, 3);
    EXPECT_EQ(canvas.count(100, 100, 400, 220, {255, 255, 255, 255}, 60), 0);
}

class Loop : public Frame {
  protected:
    void push_click(float x, float y) {
        for (SDL_EventType type : {SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_EVENT_MOUSE_BUTTON_UP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
            e.button.x = x;
            e.button.y = y;
            ASSERT_TRUE(SDL_PushEvent(&e));
        }
    }
};

// A click that comes before the first frame is drawn lands on the row that frame shows under
// it, not on where a list that was never laid out would be.
TEST_F(Loop, AClickBeforeTheFirstFrameMeetsTheRowsOfThatFrame) {
    state.page = MenuPage::Home;
    for (const char* label : {"PLAY", "GAME", "SETTINGS", "SAVE DATA", "CONTROLS", "MORE"})
        state.rows.push_back({label, "", RowAction::ShowsValue});
    state.rows.push_back({"QUIT", "", RowAction::Quit});
    const ListLayout first = list_layout(1600, 900, 7, true);
    const float quit_y = (first.list_top + 6 * first.row_pitch - 0.2f * first.row_pitch) * 900;
    // Where the rows would be with no layout yet: at the left edge, from the first baseline.
    push_click(5, first.list_top * 900 - 10);
    push_click(first.content_left + 20, quit_y);
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;  // ends the loop whatever the clicks did
    ASSERT_TRUE(SDL_PushEvent(&quit));
    run_frame_loop(state, LoopOptions{canvas.target(), std::nullopt, false});
    EXPECT_EQ(state.focused_row, 6);
    EXPECT_TRUE(state.quit_requested);
}

// The screenshot is the frame drawn into the canvas, at the canvas's 1600 x 900.
TEST_F(Loop, TheScreenshotIsTheCanvasFrame) {
    draw();
    const std::filesystem::path file = work.path() / "shot.bmp";
    ASSERT_TRUE(take_screenshot(canvas.renderer(), platform::path_to_utf8(file)));
    SDL_Surface* saved = SDL_LoadBMP(platform::path_to_utf8(file).c_str());
    ASSERT_NE(saved, nullptr) << SDL_GetError();
    EXPECT_EQ(saved->w, 1600);
    EXPECT_EQ(saved->h, 900);
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{1599, 0}, std::pair{800, 450}, std::pair{5, 899}}) {
        Uint8 r = 0, g = 0, b = 0, a = 0;
        ASSERT_TRUE(SDL_ReadSurfacePixel(saved, x, y, &r, &g, &b, &a));
        EXPECT_TRUE(near(Rgba{r, g, b, 255}, canvas.pixel(x, y), 1)) << x << "," << y;
    }
    SDL_DestroySurface(saved);
}

TEST_F(Loop, HeadlessRunsNoPass) {
    LoopOptions options;
    options.headless = true;
    run_frame_loop(state, options);
    EXPECT_EQ(state.anim_seconds, 0);
}

TEST_F(Loop, ScreenshotAfterMoreThanASecondOfAnimation) {
    std::string file = platform::path_to_utf8(work.path() / "shot.bmp");
    LoopOptions options;
    options.canvas = canvas.target();
    options.shot_file = file;
    test_support::capture_stdout();
    run_frame_loop(state, options);
    EXPECT_EQ(test_support::captured_stdout(), "saved " + file + "\n");
    EXPECT_GT(state.anim_seconds, 0);
    SDL_Surface* bmp = SDL_LoadBMP(file.c_str());
    ASSERT_NE(bmp, nullptr) << SDL_GetError();
    EXPECT_EQ(bmp->w, 1600);
    EXPECT_EQ(bmp->h, 900);
    SDL_DestroySurface(bmp);
}

TEST_F(Loop, CloseTwiceDuringAnInstallEndsTheLoop) {
    state.install_phase = InstallPhase::Installing;
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&quit));
    ASSERT_TRUE(SDL_PushEvent(&quit));
    run_frame_loop(state, LoopOptions{canvas.target(), std::nullopt, false});
    EXPECT_TRUE(state.close_requested);
    EXPECT_TRUE(state.quit_requested);
    EXPECT_FALSE(state.status_ok);
}

TEST_F(Loop, NothingIsDrawnWhileTheGameRuns) {
    canvas.clear(1, 2, 3);
    // The loop polls the game, so a real process stands for it: the launcher taking a picture,
    // which runs for over a second.
    test_support::TempFolder tree{"loop game"};
    std::filesystem::path launcher = test_support::build_file(VORRIN_LAUNCHER_EXE);
    platform::JobChild game = platform::start_job_child(
        L"\"" + platform::utf8_to_wide(platform::path_to_utf8(launcher)) + L"\" --shot out.bmp",
        tree.path());
    ASSERT_TRUE(game.started());
    state.game_process = platform::ProcessRecord::not_owning(game.native_process());
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&quit));
    run_frame_loop(state, LoopOptions{canvas.target(), std::nullopt, false});
    EXPECT_TRUE(state.game_process.running());
    state.game_process =
        platform::ProcessRecord{};  // the job child's own handle: it ends and closes it
    EXPECT_TRUE(state.quit_requested);
    canvas.read();
    canvas.expect_pixels({{800, 450, {1, 2, 3, 255}}}, 0);
}

}  // namespace
