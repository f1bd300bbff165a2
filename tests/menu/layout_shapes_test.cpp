// Every page drawn at the window shapes players use, from the 960 x 540 minimum to portrait
// panels, 4:3, ultrawide and 4K: the texts' boxes, as the text drawing reports them, must not
// overlap, must stay inside the window and must keep what the player needs to read.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "draw/font.h"
#include "draw/render_fixture.h"
#include "install/install_state.h"
#include "menu/frame_layout.h"
#include "menu/menu_list.h"
#include "menu/status_block.h"
#include "menu_fixture.h"
#include "shell/frame_loop.h"
#include "shell/input.h"
#include "support/elf_image.h"

namespace fs = std::filesystem;

namespace {

struct Shape {
    int width;
    int height;
};

constexpr Shape kShapes[] = {
    {960, 540},   {1080, 1920}, {800, 1280},  {720, 1280},  {1024, 1280}, {1024, 768},
    {1280, 1024}, {1280, 800},  {1920, 1200}, {1366, 768},  {1600, 900},  {1920, 1080},
    {2560, 1080}, {3440, 1440}, {3840, 2160}, {5120, 1440},
};

// The shapes above, and the first (and smallest) window on screens narrower than 960: the
// window keeps inside them, below 960 x 540.
std::vector<Shape> shapes() {
    // Starts from the fixed list, so the windows worked out below are compared with it as well as
    // with each other.
    std::vector<Shape> all(std::begin(kShapes), std::end(kShapes));
    for (Shape screen : {Shape{800, 1280}, Shape{720, 1280}}) {
        const WindowPlace p = first_window_place(true, 0, 0, screen.width, screen.height);
        for (Shape window : {Shape{p.width, p.height}, Shape{p.min_width, p.min_height}}) {
            // Once each: a frame drawn again at the same shape comes from the kept layer.
            if (std::none_of(all.begin(), all.end(), [&](Shape s) {
                    // `all` grows inside the loop, so a window size that both screens lead to, or
                    // a first size equal to its own minimum, is added once.
                    return s.width == window.width && s.height == window.height;
                })) {
                all.push_back(window);
            }
        }
    }
    return all;
}

struct Box {
    std::string text;
    SDL_FRect box;
};

// The texts of one frame; a text's shadow (drawn in black just before it) joins its box.
class DrawnTexts {
  public:
    // The watcher gets the address of this object, which is why copying is deleted: a copy's
    // destructor would switch the watching off while the original still needs it. The boxes stand
    // in drawing order.
    DrawnTexts() { watch_drawn_text(&DrawnTexts::seen, this); }
    ~DrawnTexts() { watch_drawn_text(nullptr, nullptr); }
    DrawnTexts(const DrawnTexts&) = delete;
    DrawnTexts& operator=(const DrawnTexts&) = delete;

    std::vector<Box> boxes;

  private:
    static void seen(void* context, const DrawnText& d) {
        auto* self = static_cast<DrawnTexts*>(context);
        // Empty or inkless texts cover no pixels, so they could neither overlap nor leave the
        // window.
        if (d.text.empty() || d.ink.w <= 0) return;
        // Pure black is what marks a shadow here, so a page text drawn in pure black would be
        // taken for one.
        const bool shadow = d.colour.r == 0 && d.colour.g == 0 && d.colour.b == 0;
        // Joins a text to the shadow just before it; as two boxes they would be reported as
        // overlapping each other. `boxes.back()` exists whenever the flag is set, because the flag
        // only becomes true right after a push.
        if (!shadow && self->pending_shadow && self->boxes.back().text == d.text) {
            SDL_FRect& b = self->boxes.back().box;
            SDL_FRect u;
            SDL_GetRectUnionFloat(&b, &d.ink, &u);
            b = u;
            self->pending_shadow = false;
            return;
        }
        self->boxes.push_back({std::string(d.text), d.ink});
        self->pending_shadow = shadow;
    }
    bool pending_shadow = false;
};

bool overlap(const SDL_FRect& a, const SDL_FRect& b) {
    constexpr float kSlack = 0.5f;  // touching edges (anti-aliased rims) are no overlap
    // All four sides must reach past the slack. A box that ends at x = 100.4 beside one that
    // starts at 100 gives 99.9 > 100, which is false, so they do not overlap.
    return a.x + a.w - kSlack > b.x && b.x + b.w - kSlack > a.x && a.y + a.h - kSlack > b.y &&
           b.y + b.h - kSlack > a.y;
}

std::string describe(const Box& b) {
    // Coordinates are cut to whole pixels, so a miss by a fraction of a pixel can print as two
    // equal edges.
    return "\"" + b.text + "\" at (" + std::to_string(static_cast<int>(b.box.x)) + ", " +
           std::to_string(static_cast<int>(b.box.y)) + ") - (" +
           std::to_string(static_cast<int>(b.box.x + b.box.w)) + ", " +
           std::to_string(static_cast<int>(b.box.y + b.box.h)) + ")";
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// True when `drawn` is `full`, or `full` shortened with "..." (at its end or in its middle)
// and no longer than it.
bool shortens(const std::string& drawn, const std::string& full) {
    // Equality comes first, so a text that itself holds "..." passes when it is drawn unchanged.
    if (drawn == full) return true;
    size_t dots = drawn.find("...");
    if (dots == std::string::npos || drawn.size() > full.size()) return false;
    std::string head = drawn.substr(0, dots);
    std::string tail = drawn.substr(dots + 3);
    // Head and tail must both come from the full text. "romf...odel" passes for "romfs/Model": 11
    // characters each, with 4 + 4 kept. For a cut at the end the tail is empty, which every text
    // ends with.
    return full.starts_with(head) && full.ends_with(tail) &&
           head.size() + tail.size() < full.size();
}

// Runs once for each named menu state. The test body puts the state together; draw_at renders it
// at one window shape, collects the text boxes and passes them to check, which compares them with
// the layout that the frame left in `state->layout`.
class LayoutShapes : public MenuTest, public testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        draw_into(canvas);
    }
    void TearDown() override {
        // These textures belong to the canvas's renderer, and the canvas, a member of this class,
        // is destroyed before the base class's members. They are released here, while the renderer
        // still exists, and the pointers cleared so that none is left dangling.
        for (SDL_Texture* t : {state->scene_layer, state->backdrop_layer, state->shade_layer,
                               state->tinted_picture}) {
            if (t) SDL_DestroyTexture(t);
        }
        state->scene_layer = state->backdrop_layer = state->shade_layer = nullptr;
        state->tinted_picture = nullptr;
    }

    // Adds a game folder with a long name to the base fixture's build, so that its value is hard
    // to fit in narrow windows. The state and the ini must name the same folder.
    void make_build() {
        MenuTest::make_build();
        state->game_folder = tree.root / "Games" / "Vorrin Sunmere dump (from my own console)";
        TestTree::write(state->game_folder / "exefs" / "main.elf",
                        test_support::elf_image({{1, 39244368}}));
        fs::create_directories(state->game_folder / "romfs");
        state->launcher_ini.set("game", platform::path_to_utf8(state->game_folder));
    }
    // An install caught in the middle of its second step: the first has ended, the third is still
    // pending. The step total is 100, so `done` reads directly as that step's percent.
    void installing(double done) {
        show(MenuPage::Install);
        state->install_phase = InstallPhase::Installing;
        state->install_steps = {
            {"unpack", "Checking your files", 300, InstallStep::Status::Ended},
            {"build", "Building the game from your own files", 1800, InstallStep::Status::Running},
            {"shaders", "Shaders", 600, InstallStep::Status::Pending}};
        state->current_step = 1;
        state->step_done = done;
        state->step_total = 100;
        state->install_detail = "romfs/Model/Field_Island_Sunmere_Terrain_0123.bfres";
        // The phase and steps changed after show(), so the rows have to be built again to match
        // them.
        rebuild_rows(*state);
    }

    // The frame at W x H, its texts' boxes, and the checks every frame must pass.
    std::vector<Box> draw_at(Shape shape, float fade = 1) {
        SDL_Texture* target =
            SDL_CreateTexture(canvas.renderer(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                              shape.width, shape.height);
        EXPECT_NE(target, nullptr);
        // EXPECT_NE does not stop the function, and ASSERT_NE cannot be used where a value is
        // returned, so a missing target needs its own way out.
        if (!target) return {};
        state->page_fade = fade;
        // The clock is fixed and the focus glide is already at the focused row, so every shape
        // shows the same moment, with no highlight caught on its way.
        state->anim_seconds = 1.25f;
        state->focus_glide = static_cast<float>(state->focused_row);
        // Must exist before draw_frame, as texts are reported while they are drawn.
        DrawnTexts texts;
        draw_frame(*state, target);
        // Optional: when the variable names a folder, each frame is saved there, for example as
        // settings_960x540.bmp. The fading frames are left out because their shapes are also drawn
        // in full and would overwrite those pictures under the same name.
        if (const char* dir = std::getenv("VORRIN_LAYOUT_PICTURES"); dir && fade == 1) {
            // Reads from the current render target, so it has to come before the target is reset
            // below.
            SDL_Surface* s = SDL_RenderReadPixels(canvas.renderer(), nullptr);
            std::string name = std::string(GetParam()) + "_" + std::to_string(shape.width) + "x" +
                               std::to_string(shape.height) + ".bmp";
            if (s) SDL_SaveBMP(s, (fs::path(dir) / name).string().c_str());
            if (s) SDL_DestroySurface(s);
        }
        SDL_SetRenderTarget(canvas.renderer(), nullptr);
        SDL_DestroyTexture(target);
        check(shape, texts.boxes);
        return texts.boxes;
    }

    void check(Shape shape, const std::vector<Box>& boxes) {
        const float W = static_cast<float>(shape.width);
        const float H = static_cast<float>(shape.height);
        for (const Box& b : boxes) {
            // Half a pixel of tolerance on each side allows for anti-aliased rims.
            EXPECT_TRUE(b.box.x >= -0.5f && b.box.y >= -0.5f && b.box.x + b.box.w <= W + 0.5f &&
                        b.box.y + b.box.h <= H + 0.5f)
                << describe(b) << " leaves the window";
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            // Starting at i + 1 compares each pair once and never a text with itself.
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                EXPECT_FALSE(overlap(boxes[i].box, boxes[j].box))
                    << describe(boxes[i]) << " overlaps " << describe(boxes[j]);
            }
        }
        // Every visible row: its label whole, its value whole or shortened, never longer.
        const int shown = std::min(static_cast<int>(state->rows.size()) - state->first_visible_row,
                                   kMaxVisibleRows);
        // Counts from the first visible row, so in a scrolled list the rows above it are not
        // expected in the frame.
        for (int k = 0; k < shown; ++k) {
            const MenuRow& row = state->rows[static_cast<size_t>(state->first_visible_row + k)];
            // Looks for the text anywhere in the frame. Whether it stands in its own row is
            // settled by the loop over the row spots further down.
            auto drawn = [&](const std::string& text, bool whole) {
                return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                    return whole ? b.text == text : shortens(b.text, text);
                });
            };
            EXPECT_TRUE(drawn(row.label, true)) << "label \"" << row.label << "\" not drawn whole";
            if (!row.value.empty()) {
                EXPECT_TRUE(drawn(row.value, false))
                    << "value \"" << row.value << "\" not drawn, or drawn longer";
            }
        }
        // The mouse meets what is drawn: anywhere on a row's label or value, at both ends and
        // in the middle, picks that row.
        for (const RowSpot& spot : state->layout.rows) {
            const MenuRow& row = state->rows[static_cast<size_t>(spot.index)];
            int met = 0;
            for (const Box& b : boxes) {
                // A box starts a little right of its pen and ends a little under its
                // baseline (the glyphs' side bearings, the shadow, descenders).
                auto at = [&](float x, float baseline) {
                    // The tolerances grow with the text: a box 20 pixels high may start up to 4
                    // pixels from the pen and end up to 10 from the baseline.
                    return std::fabs(b.box.x - x) < 0.2f * b.box.h &&
                           std::fabs(b.box.y + b.box.h - baseline) < 0.5f * b.box.h;
                };
                // The text alone would not do, since two rows can show the same value, such as
                // "Choose...". The position tells them apart.
                const bool label = b.text == row.label && at(spot.label_x, spot.baseline);
                // Compares with the spot's value, the text as the layout placed it, which may be a
                // shortened form of the row's own.
                const bool value = !spot.value.empty() && b.text == spot.value &&
                                   at(spot.value_x, spot.value_baseline);
                if (!label && !value) continue;
                ++met;
                const float y = b.box.y + 0.5f * b.box.h;
                // One pixel inside either end, and the middle, all at half the box's height.
                for (float x : {b.box.x + 1, b.box.x + 0.5f * b.box.w, b.box.x + b.box.w - 1}) {
                    EXPECT_EQ(row_at(*state, x, y), spot.index)
                        << "the mouse at (" << x << ", " << y << ") misses " << describe(b);
                }
            }
            // One box for the label and one more if there is a value. Fewer means a text stands
            // away from its spot; more means it was drawn there twice.
            EXPECT_EQ(met, spot.value.empty() ? 1 : 2) << "row \"" << row.label << "\"";
        }
        const FrameLayout& l = state->layout;
        // The status block's texts stand at least a row's pitch under the last visible row: a
        // headline any closer reads as one more row.
        if (!l.rows.empty()) {
            const float last = l.rows.back().baseline;
            // When the layout reports no pitch, it is worked out from the row size: 39 / 0.78
            // gives 50.
            const float pitch = l.row_pitch > 0 ? l.row_pitch : l.row_size / 0.78f;
            for (const Box& b : boxes) {
                // Texts wholly inside the card belong to it and may stand at any height, so the
                // distance rule leaves them out.
                const bool on_card = l.card_shown && b.box.x >= l.card_x &&
                                     b.box.x + b.box.w <= l.card_x + l.card_width &&
                                     b.box.y >= l.card_y &&
                                     b.box.y + b.box.h <= l.card_y + l.card_height;
                if (b.box.y <= last || on_card) continue;  // the rows, and the card's lines
                // With the last baseline at 400 and a pitch of 50, a text must start at 449.5 or
                // lower.
                EXPECT_GE(b.box.y, last + pitch - 0.5f)
                    << describe(b) << " stands less than a row's pitch (" << pitch
                    << ") under the last row's baseline " << last;
            }
        }
        // The pictures: the logo and the badge inside the window and clear of every text.
        std::vector<Box> pictures;
        // Without a texture there is no picture to place, so the logo's rectangle is only judged
        // when one is loaded; home_wide_logo brings its own.
        if (state->logo.texture) {
            pictures.push_back({"the logo", {l.logo_x, l.logo_y, l.logo_width, l.logo_height}});
        }
        if (l.badge_shown) {
            pictures.push_back(
                {"the badge", {l.badge_x, l.badge_y, l.badge_width, l.badge_height}});
        }
        if (l.card_shown) {
            pictures.push_back(
                {"the keyboard card", {l.card_x, l.card_y, l.card_width, l.card_height}});
        }
        for (size_t i = 0; i < pictures.size(); ++i) {
            const SDL_FRect& p = pictures[i].box;
            // Unlike the texts, pictures get no half pixel of tolerance at the window's edges.
            EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.w <= W && p.y + p.h <= H)
                << describe(pictures[i]) << " leaves the window";
            for (size_t j = i + 1; j < pictures.size(); ++j) {
                EXPECT_FALSE(overlap(p, pictures[j].box))
                    << describe(pictures[i]) << " overlaps " << describe(pictures[j]);
            }
            for (const Box& b : boxes) {
                const bool inside = p.x <= b.box.x && p.y <= b.box.y &&
                                    b.box.x + b.box.w <= p.x + p.w &&
                                    b.box.y + b.box.h <= p.y + p.h;
                // The badge and the card carry texts of their own, so a text wholly inside them is
                // fine, while one that crosses their border still fails. The logo carries none, so
                // even a text inside it counts as an overlap.
                if (pictures[i].text != "the logo" && inside) continue;  // its own text
                EXPECT_FALSE(overlap(p, b.box))
                    << describe(pictures[i]) << " overlaps " << describe(b);
            }
        }
    }

    // Returns the first match in drawing order, or null. The pointer leads into `boxes` and is
    // good only as long as that vector lives unchanged.
    const Box* find(const std::vector<Box>& boxes, const char* part) {
        for (const Box& b : boxes) {
            if (contains(b.text, part)) return &b;
        }
        return nullptr;
    }

    // The size hardly matters: draw_at renders each frame into a texture of its own in the shape
    // under test.
    SoftwareCanvas canvas{64, 64};
    SDL_Texture* logo = nullptr;  // the renderer's, destroyed with it
};

using Setup = std::function<void(LayoutShapes&)>;

}  // namespace

// Each state of the menu the test draws, with the key facts its texts must keep.
TEST_P(LayoutShapes, TextsStandClearAndWhole) {
    const std::string name = GetParam();
    // Does nothing unless a branch below replaces it. The replacements capture locals by
    // reference, so they must not outlive this test body.
    std::function<void(const std::vector<Box>&)> facts = [](const std::vector<Box>&) {};
    LauncherState& s = *state;
    // A name that matches no branch is still drawn, with the state just as the fixture set it up,
    // so each name in the list at the end needs its branch here.
    if (name == "home_not_installed") {
        show(MenuPage::Home);
    } else if (name == "home_ready") {
        make_build();
        s.save_bytes = 1;
        s.save_date_text = "Dec 31, 23:59";
        s.last_session_minutes = 127;
        s.controller_name = "Xbox Wireless Controller (model 1914)";
        show(MenuPage::Home);
    } else if (name == "home_wide_logo") {
        make_build();
        // A logo four times as wide as it is tall: at the 16:9 height it would run into the
        // badge, or out of a portrait window.
        logo = SDL_CreateTexture(canvas.renderer(), SDL_PIXELFORMAT_ABGR8888,
                                 SDL_TEXTUREACCESS_STATIC, 800, 200);
        ASSERT_NE(logo, nullptr);
        s.logo.texture = logo;
        s.logo.width = 800;
        s.logo.height = 200;
        show(MenuPage::Home);
    } else if (name == "home_game_row") {
        make_build();
        show(MenuPage::Home);
        // Has to follow show(), as row_of looks the action up among the rows of the page.
        s.focused_row = row_of(RowAction::ChooseGameFolder);
    } else if (name == "home_after_crash") {
        make_build();
        // The verdict text below does not hold this code, so the "(0xC0000005)" looked for in the
        // drawn texts has to be added from this number.
        s.last_exit_code = 0xC0000005;
        s.exit_verdict =
            "The game crashed in vorrin_game.dll. Please report it with its log (see MORE).";
        show(MenuPage::Home);
        facts = [&](const std::vector<Box>& b) {
            EXPECT_NE(find(b, "(0xC0000005)"), nullptr) << "the verdict lost its error code";
        };
    } else if (name == "install_found") {
        // Set before show(), so that the page opens with its input rows.
        s.install_phase = InstallPhase::InputsReady;
        // The game and the update share the start of their names and differ only inside the
        // brackets. Cutting both at the end could leave two equal texts, which the check below
        // rejects.
        s.game_file = "C:\\Users\\Player\\Downloads\\Vorrin Sunmere [0100A3D008C9A000][v0].pkg";
        s.update_file =
            "C:\\Users\\Player\\Downloads\\Vorrin Sunmere [0100A3D008C9A800][v131072].pkg";
        s.keys_file = "C:\\Users\\Player\\Documents\\prod.keys";
        s.game_file_found = s.update_file_found = s.keys_file_found = true;
        show(MenuPage::Install);
        s.focused_row = row_of(RowAction::ChooseUpdateFile);
        facts = [&](const std::vector<Box>& b) {
            const Box* game = find(b, "Found: Vorrin");
            // An assertion inside a lambda leaves only the lambda, so the remaining shapes are
            // still drawn.
            ASSERT_NE(game, nullptr);
            int found = 0;
            std::string first;
            for (const Box& box : b) {
                if (!box.text.starts_with("Found: Vorrin")) continue;
                // The first match is remembered and any later one must differ from it; the count
                // afterwards makes sure there were exactly two.
                if (found++ == 0)
                    first = box.text;
                else
                    EXPECT_NE(box.text, first) << "the two found files look the same";
            }
            EXPECT_EQ(found, 2);
        };
    } else if (name == "install_dump_folder") {
        s.install_phase = InstallPhase::InputsReady;
        s.dump_folder = "D:\\Emulation\\Dumps\\Vorrin Sunmere";
        s.dump_folder_found = true;
        show(MenuPage::Install);
    } else if (name == "installing") {
        installing(42);
        facts = [&](const std::vector<Box>& b) {
            const Box* line = find(b, " %  -  about ");
            ASSERT_NE(line, nullptr) << "the install line lost its percent or time left";
            // The end of the line must survive as well: a line cut short with "..." would still
            // hold its percent but fail here.
            EXPECT_TRUE(line->text.ends_with("minutes left")) << line->text;
        };
    } else if (name == "close_warning") {
        installing(7);
        // With an install running, the first request only warns. The warning may be shortened
        // elsewhere but has to keep its instruction to close again.
        request_close(s);
        facts = [&](const std::vector<Box>& b) {
            EXPECT_NE(find(b, "Close again to stop."), nullptr) << "the instruction was cut";
        };
    } else if (name == "settings") {
        s.graphics_ini.set("online_join", "VRN-4821-KQ7Z-19MM");
        show(MenuPage::Settings);
        // Focuses the last row, so that a list too long for the window is drawn scrolled to its
        // end.
        s.focused_row = static_cast<int32_t>(s.rows.size()) - 1;
        // In the smallest window the values are as large as the labels (the right half is
        // free); where the usual 0.74 of them is legible, they keep it.
        facts = [&](const std::vector<Box>&) {
            // The facts run right after each frame, so this is the layout of the shape just drawn.
            // Only two exact sizes are compared: at 1600 x 900 a row size of 50 calls for values
            // of 37.
            const FrameLayout& l = s.layout;
            if (l.width == 960 && l.height == 540) {
                EXPECT_FLOAT_EQ(l.value_size, l.row_size);
            }
            if (l.width == 1600 && l.height == 900) {
                EXPECT_FLOAT_EQ(l.value_size, 0.74f * l.row_size);
            }
        };
    } else if (name == "saves") {
        make_build();
        s.save_bytes = 1;
        s.save_date_text = "Dec 31, 23:59";
        // Each backup is put on disk as well as into the state's list, so the two agree.
        for (int i = 0; i < 17; ++i) {
            fs::path dir = tree.build / "saves" / ("backup_2026123" + std::to_string(i));
            TestTree::write(dir / "save.dat", "save");
            s.backups.push_back(dir);
        }
        show(MenuPage::Saves);
        s.focused_row = static_cast<int32_t>(s.rows.size()) - 1;  // scrolled where it has to
    } else if (name == "saves_no_backups") {
        make_build();
        s.save_bytes = 1;
        s.save_date_text = "Dec 31, 23:59";
        show(MenuPage::Saves);
        s.focused_row = static_cast<int32_t>(s.rows.size()) - 1;
    } else if (name == "settings_failure") {
        show(MenuPage::Settings);
        s.status_text = "graphics.ini could not be read: it is not changed.";
        // Marks the text as a failure, so the long message is laid out as one.
        s.status_ok = false;
    } else if (name == "controls") {
        s.controller_name = "PowerA Enhanced Wired Controller for Tessel";
        show(MenuPage::Controls);
    } else if (name == "more") {
        make_build();
        show(MenuPage::More);
        s.focused_row = row_of(RowAction::ClearShaderCache);
    } else if (name == "avatar_list") {
        s.pimlet_name = "Marigold";
        // The numbers have gaps, so a resident's number differs from its place in the list.
        s.residents = {{0, "Bixby"}, {3, "Rosalind"}, {7, "Tumbleweed"}, {9, "Pip"}};
        show(MenuPage::AvatarTarget);
    }
    // The same state is drawn at one shape after another without a reset, so each frame also has
    // to cope with what the one before left in the state, such as the kept layers.
    for (Shape shape : shapes()) {
        SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height));
        std::vector<Box> boxes = draw_at(shape);
        facts(boxes);
    }
    // While the page fades in its labels slide in from the right: still clear of the values.
    for (Shape shape : {Shape{1600, 900}, Shape{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height) +
                     ", fading in");
        draw_at(shape, 0.25f);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, LayoutShapes,
                         testing::Values("home_not_installed", "home_ready", "home_wide_logo",
                                         "home_game_row", "home_after_crash", "install_found",
                                         "install_dump_folder", "installing", "close_warning",
                                         "settings", "settings_failure", "saves",
                                         "saves_no_backups", "controls", "more", "avatar_list"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Uses the state's name as the test's suffix instead of an index, so
                             // a single state can be picked with a filter. Names must therefore be
                             // unique and hold only letters, digits and underscores.
                             return std::string(info.param);
                         });
