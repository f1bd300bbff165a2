// A frame is drawn only when it would look different from the one on screen. What changes the
// picture must change the key (or the window shows stale pixels); what does not must leave it
// alone (or an idle window draws for nothing). Frames drawn from the kept layers must equal
// frames drawn afresh.
#include "shell/frame_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "base/install_phase.h"
#include "base/state.h"
#include "draw/font.h"
#include "draw/images.h"
#include "draw/render_fixture.h"
#include "shell/backdrop.h"
#include "shell/frame_loop.h"

namespace {

constexpr float kPi = 3.14159265f;

class FrameKeys : public testing::Test {
  protected:
    SoftwareCanvas canvas{1600, 900};
    LauncherState state;

    void SetUp() override {
        ASSERT_TRUE(canvas.ok()) << SDL_GetError();
        state.window = canvas.window();
        state.renderer = state.draw_renderer = canvas.renderer();
        ASSERT_TRUE(load_font(state.font, {test_file("font.ttf")}));
        home();
    }
    // The home page, faded in, with the pulse at its top, where it hardly changes.
    void home() {
        state.rows = {{"PLAY", ""}, {"SETTINGS", ""}, {"BACK UP NOW", "Press again"}, {"QUIT", ""}};
        state.page = MenuPage::Home;
        state.focused_row = 0;
        state.focus_glide = 0;
        state.page_fade = 1;
        state.anim_seconds = kPi / 8;
        state.status_text.clear();
        state.install_phase = InstallPhase::Idle;
    }
    void draw() {
        draw_frame(state, canvas.target());
        canvas.read();
    }
    FrameKey key() { return frame_key(state, 1600, 900, 0); }
    std::vector<Rgba> pixels() {
        canvas.read();
        std::vector<Rgba> all;
        for (int y = 0; y < 900; y += 3) {
            for (int x = 0; x < 1600; x += 3)
                all.push_back(canvas.pixel(x, y));
        }
        return all;
    }
};

struct Change {
    const char* what;
    std::function<void(LauncherState&)> apply;
};

TEST_F(FrameKeys, WhatChangesThePictureChangesTheKey) {
    const Change changes[] = {
        {"status line", [](LauncherState& s) { s.status_text = "Backup made."; }},
        {"focus", [](LauncherState& s) { s.focused_row = 1; }},
        {"row value", [](LauncherState& s) { s.rows[2].value.clear(); }},
        {"row label", [](LauncherState& s) { s.rows[0].label = "INSTALL"; }},
        {"a row more",
         [](LauncherState& s) {
             s.rows.push_back({"HELP", ""});
         }},
        {"page", [](LauncherState& s) { s.page = MenuPage::Settings; }},
        {"markers glide by two pixels", [](LauncherState& s) { s.focus_glide += 0.05f; }},
        {"pulse step", [](LauncherState& s) { s.anim_seconds += kPi / 8; }},
        {"new pictures", [](LauncherState& s) { ++s.image_generation; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        home();
        draw();
        const FrameKey shown = key();
        EXPECT_TRUE(same_frame(shown, shown));
        change.apply(state);
        EXPECT_FALSE(same_frame(key(), shown));
    }
    // The fade's last step: the frame on screen was drawn a little faded.
    home();
    state.page_fade = 0.99f;
    draw();
    const FrameKey fading = key();
    state.page_fade = 1;
    EXPECT_FALSE(same_frame(key(), fading));
}

TEST_F(FrameKeys, TimeAloneLeavesAStillFrameAlone) {
    draw();
    const FrameKey shown = key();
    state.anim_seconds += 0.01f;  // the pulse moves by less than a step
    state.focus_glide += 0.001f;  // the markers by a twentieth of a pixel
    EXPECT_TRUE(same_frame(key(), shown));
    // Nothing but the pulse changes a still gradient frame, and it steps within its period.
    const float wait = seconds_to_next_change(state, 1600, 900, 1 / 60.0f, 0.25f);
    EXPECT_GT(wait, 0.0f);
    EXPECT_LT(wait, 0.25f);
    state.rows.clear();
    draw();
    EXPECT_FLOAT_EQ(seconds_to_next_change(state, 1600, 900, 1 / 60.0f, 0.25f), 0.25f);
}

// The markers are drawn over the kept rows: a glide draws frames, but keeps the rows' layer.
TEST_F(FrameKeys, TheGlidingFocusKeepsTheStillParts) {
    draw();
    const FrameKey before = key();
    state.focused_row = 2;  // a key: the rows' brightness changes
    const FrameKey pressed = key();
    EXPECT_NE(pressed.still, before.still);
    draw();
    state.focus_glide = 1.2f;
    const FrameKey gliding = key();
    EXPECT_EQ(gliding.still, pressed.still);
    EXPECT_FALSE(same_frame(gliding, pressed));
}

TEST_F(FrameKeys, WhatMovesByItselfAlwaysDraws) {
    const Change changes[] = {
        {"page fading in", [](LauncherState& s) { s.page_fade = 0.5f; }},
        {"install spinner",
         [](LauncherState& s) {
             s.page = MenuPage::Install;
             s.install_phase = InstallPhase::PreparingRuntime;
         }},
        {"backdrop forgotten", [](LauncherState& s) { forget_backdrop(s); }},
        // Drawn at every frame, not when the pulse next steps: a glide would stutter.
        {"focus gliding to its row",
         [](LauncherState& s) { s.focused_row = 2, s.focus_glide = 1.2f; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        home();
        draw();
        change.apply(state);
        const FrameKey next = key();
        EXPECT_TRUE(next.moving);
        EXPECT_FALSE(same_frame(next, next));
    }
}

TEST_F(FrameKeys, TheDriftingPictureIsDrawnAgainAtHalfAPixel) {
    state.background = load_image_texture(canvas.renderer(), test_file("halves.png"));
    ASSERT_NE(state.background.texture, nullptr);
    state.anim_seconds = 0;  // the drift at its fastest: 0.012 W 0.05 = 0.96 px/s
    draw();
    EXPECT_TRUE(backdrop_current(state, 1600, 900));
    state.anim_seconds += 0.2f;  // about 0.2 px at the edges
    EXPECT_TRUE(backdrop_current(state, 1600, 900));
    state.anim_seconds += 0.4f;  // about 0.6 px
    EXPECT_FALSE(backdrop_current(state, 1600, 900));
    EXPECT_TRUE(key().moving);
    const float wait = seconds_to_next_change(state, 1600, 900, 1 / 60.0f, 0.25f);
    EXPECT_LE(wait, 1 / 60.0f + 1e-6f);
}

// Each change drawn over kept layers gives the pixels of the same frame drawn with every layer
// made afresh.
TEST_F(FrameKeys, FramesFromTheLayersEqualFramesDrawnAfresh) {
    state.background = load_image_texture(canvas.renderer(), test_file("halves.png"));
    ASSERT_NE(state.background.texture, nullptr);
    const Change changes[] = {
        {"first frame", [](LauncherState&) {}},
        {"status line", [](LauncherState& s) { s.status_text = "Backup made."; }},
        {"focus", [](LauncherState& s) { s.focused_row = 3, s.focus_glide = 3; }},
        {"focus gliding to a new row",
         [](LauncherState& s) { s.focused_row = 1, s.focus_glide = 2.4f; }},
        {"the glide goes on", [](LauncherState& s) { s.focus_glide = 1.3f; }},
        {"a logo in place of the title's texts",
         [](LauncherState& s) {
             s.logo = load_image_texture(s.renderer, test_file("alpha.png"));
             ++s.image_generation;
         }},
        {"pulse", [](LauncherState& s) { s.anim_seconds += 0.3f; }},
        {"page fading in", [](LauncherState& s) { s.page_fade = 0.99f; }},
        {"page faded in", [](LauncherState& s) { s.page_fade = 1; }},
        {"drift", [](LauncherState& s) { s.anim_seconds += 4; }},
        {"install page with its spinner and bar",
         [](LauncherState& s) {
             s.page = MenuPage::Install;
             s.install_phase = InstallPhase::Installing;
             s.install_steps = {{"a", "Unpacking", 100, InstallStep::Status::Ended},
                                {"b", "Building", 100, InstallStep::Status::Pending}};
             s.current_step = 1;
             s.rows = {{"STOP", ""}};
             s.focused_row = 0, s.focus_glide = 0;
         }},
        {"spinner turns", [](LauncherState& s) { s.anim_seconds += 0.05f; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(state);
        draw();
        const std::vector<Rgba> kept = pixels();
        forget_backdrop(state);
        draw();
        const std::vector<Rgba> afresh = pixels();
        int differ = 0;
        for (size_t i = 0; i < kept.size(); ++i)
            differ += near(kept[i], afresh[i], 0) ? 0 : 1;
        EXPECT_EQ(differ, 0);
    }
}

// The backdrop layer (for an opaque picture the whole scaled picture, the frame a part of it)
// gives the pixels of the same backdrop painted straight onto the frame, as the picture drifts
// and swells, at sizes with and without a remainder.
TEST_F(FrameKeys, TheBackdropLayerEqualsTheBackdropPaintedStraight) {
    state.background = load_image_texture(canvas.renderer(), test_file("halves.png"));
    ASSERT_NE(state.background.texture, nullptr);
    ASSERT_TRUE(state.background.opaque);
    struct Row {
        int w, h;
        float t;
    };
    const Row rows[] = {{1600, 900, 0}, {1600, 900, 7.5f}, {1600, 900, 31}, {1599, 901, 19}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.w << "x" << row.h << " at " << row.t);
        SDL_Texture* target = SDL_CreateTexture(canvas.renderer(), SDL_PIXELFORMAT_ABGR8888,
                                                SDL_TEXTUREACCESS_TARGET, row.w, row.h);
        ASSERT_NE(target, nullptr);
        SDL_SetRenderTarget(canvas.renderer(), target);
        state.anim_seconds = row.t;
        const float W = static_cast<float>(row.w);
        const float H = static_cast<float>(row.h);
        frame_key(state, row.w, row.h, 0);  // lays the frame out
        auto read = [&] {
            SDL_Surface* raw = SDL_RenderReadPixels(canvas.renderer(), nullptr);
            SDL_Surface* pixels = raw ? SDL_ConvertSurface(raw, SDL_PIXELFORMAT_ABGR8888) : nullptr;
            if (raw) SDL_DestroySurface(raw);
            std::vector<uint8_t> bytes;
            if (!pixels) return bytes;
            for (int y = 0; y < pixels->h; ++y) {
                const auto* line = static_cast<const uint8_t*>(pixels->pixels) + y * pixels->pitch;
                bytes.insert(bytes.end(), line, line + 4 * pixels->w);
            }
            SDL_DestroySurface(pixels);
            return bytes;
        };
        forget_backdrop(state);
        draw_backdrop(state, W, H);
        const std::vector<uint8_t> layered = read();
        paint_backdrop_unlayered(state, W, H);
        const std::vector<uint8_t> straight = read();
        ASSERT_EQ(layered.size(), straight.size());
        ASSERT_FALSE(layered.empty());
        size_t differ = 0;
        for (size_t i = 0; i < layered.size(); ++i)
            differ += layered[i] != straight[i];
        EXPECT_EQ(differ, 0u);
        SDL_SetRenderTarget(canvas.renderer(), canvas.target());
        SDL_DestroyTexture(target);
    }
}

// The software renderer's window keeps its pixels between frames: a frame drawn over the
// previous one, putting back only the places of its moving parts, gives the pixels of the same
// frame drawn whole, through a glide, the pulse and a spinner.
TEST(WindowFrames, MovingPartsPutBackGiveTheWholeFrame) {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("frames", 1600, 900, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, SDL_SOFTWARE_RENDERER);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        LauncherState state;
        state.window = window;
        state.renderer = state.draw_renderer = renderer;
        ASSERT_TRUE(load_font(state.font, {test_file("font.ttf")}));
        state.background = load_image_texture(renderer, test_file("halves.png"));
        state.rows = {{"PLAY", ""}, {"SETTINGS", ""}, {"BACK UP NOW", "Press again"}, {"QUIT", ""}};
        state.page = MenuPage::Home;
        state.page_fade = 1;
        auto window_bytes = [&] {
            SDL_Surface* raw = SDL_RenderReadPixels(renderer, nullptr);
            std::vector<uint8_t> bytes;
            if (!raw) return bytes;
            for (int y = 0; y < raw->h; ++y) {
                const auto* line = static_cast<const uint8_t*>(raw->pixels) + y * raw->pitch;
                bytes.insert(bytes.end(), line, line + 4 * raw->w);
            }
            SDL_DestroySurface(raw);
            return bytes;
        };
        const Change steps[] = {
            {"first frame", [](LauncherState&) {}},
            {"the same again", [](LauncherState&) {}},
            {"a key: the focus moves", [](LauncherState& s) { s.focused_row = 2; }},
            {"gliding", [](LauncherState& s) { s.focus_glide = 0.8f; }},
            {"gliding on", [](LauncherState& s) { s.focus_glide = 1.7f; }},
            {"the pulse", [](LauncherState& s) { s.anim_seconds += 0.4f; }},
            {"arrived", [](LauncherState& s) { s.focus_glide = 2; }},
            {"back up", [](LauncherState& s) { s.focused_row = 0, s.focus_glide = 1.1f; }},
            {"a spinner on the install page",
             [](LauncherState& s) {
                 s.page = MenuPage::Install;
                 s.install_phase = InstallPhase::PreparingRuntime;
             }},
            {"the spinner turns", [](LauncherState& s) { s.anim_seconds += 0.05f; }},
            {"and turns", [](LauncherState& s) { s.anim_seconds += 0.05f; }},
        };
        int partial = 0;
        for (const Change& step : steps) {
            SCOPED_TRACE(step.what);
            step.apply(state);
            const bool over_last = state.window_scene != 0;
            draw_frame(state, nullptr);
            partial += over_last && state.window_scene != 0;
            const std::vector<uint8_t> drawn = window_bytes();
            SDL_RenderPresent(renderer);
            state.window_scene = 0;  // the next drawing is whole
            const uint64_t shown = state.scene_generation;
            const int moving[4] = {state.window_moving[0], state.window_moving[1],
                                   state.window_moving[2], state.window_moving[3]};
            draw_frame(state, nullptr);
            const std::vector<uint8_t> whole = window_bytes();
            ASSERT_EQ(drawn.size(), whole.size());
            size_t differ = 0;
            for (size_t i = 0; i < drawn.size(); ++i)
                differ += drawn[i] != whole[i];
            EXPECT_EQ(differ, 0u);
            // The window shows what it showed after the first drawing again.
            state.window_scene = shown;
            std::copy(moving, moving + 4, state.window_moving);
            SDL_RenderPresent(renderer);
        }
        EXPECT_GT(partial, 3);  // the frames over the last one took the short way
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace
