/*
 * Loads picture files through a software renderer and checks what comes out: the sizes, format and
 * pixels of textures, the window icon, and the logo and background that a folder supplies. Source
 * pictures come from the testdata folder; the folder tests copy them under the names that
 * load_images looks for. Where pixels matter, a picture is drawn on the canvas, the canvas is read
 * back, and the copy is compared. Tests that run a table of rows use SCOPED_TRACE to name the row
 * that failed.
 */
#include "draw/images.h"

#include <gtest/gtest.h>

#include "base/state.h"
#include "draw/render_fixture.h"

namespace {

class Images : public testing::Test {
  protected:
    // gtest makes a new fixture object for each test, so no test draws on another's canvas. The
    // constructor can't report failure itself; SetUp asks ok(), and a fatal failure there keeps
    // the test body from running.
    SoftwareCanvas canvas{64, 64};
    void SetUp() override { ASSERT_TRUE(canvas.ok()) << SDL_GetError(); }

    // The picture drawn at its own size at the top left over a cleared canvas, read back.
    bool draw_picture(const char* file, uint8_t grey) {
        Image image = load_image_texture(canvas.renderer(), test_file(file));
        // Callers wrap the result in ASSERT_TRUE, so they stop here instead of comparing the
        // pixels of an old or empty canvas.
        if (!image.texture) return false;
        canvas.clear(grey, grey, grey);
        // The destination has the picture's own size, so each picture pixel lands on one canvas
        // pixel and linear scaling mixes no neighbours. That is what lets callers compare with
        // tolerance 0.
        SDL_FRect dest{0, 0, image.width, image.height};
        SDL_RenderTexture(canvas.renderer(), image.texture, nullptr, &dest);
        canvas.read();
        return true;
    }
};

TEST_F(Images, GoodFilesBecomeTexturesAndBadOnesGiveNone) {
    struct Row {
        const char* file;
        bool texture;
        float width, height;
    };
    const Row rows[] = {
        {"red.jpg", true, 192, 108},    {"green.png", true, 160, 90}, {"one.png", true, 1, 1},
        {"missing.png", false, 0, 0},   {"empty.png", false, 0, 0},   {"empty.jpg", false, 0, 0},
        {"truncated.png", false, 0, 0}, {"corrupt.png", false, 0, 0}, {"corrupt.jpg", false, 0, 0},
        {"font.ttf", false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        Image image = load_image_texture(canvas.renderer(), test_file(row.file));
        EXPECT_EQ(image.texture != nullptr, row.texture);
        EXPECT_EQ(image.width, row.width);
        EXPECT_EQ(image.height, row.height);
        // Rows that expect no texture are finished once their size is seen to be 0 by 0; the
        // queries below need a texture.
        if (!image.texture) continue;
        EXPECT_EQ(image.texture->format, SDL_PIXELFORMAT_ABGR8888);
        SDL_BlendMode blend{};
        SDL_ScaleMode scale{};
        SDL_GetTextureBlendMode(image.texture, &blend);
        SDL_GetTextureScaleMode(image.texture, &scale);
        EXPECT_EQ(blend, SDL_BLENDMODE_BLEND);
        EXPECT_EQ(scale, SDL_SCALEMODE_LINEAR);
    }
}

TEST_F(Images, ATruncatedJpegNeverCrashes) {
    // stb_image may return what it decoded before the end; either way the size is the header's.
    Image image = load_image_texture(canvas.renderer(), test_file("truncated.jpg"));
    // Both outcomes pass. What fails is a mix of the two, such as a null texture that still
    // reports a width of 192.
    if (image.texture) {
        EXPECT_EQ(image.width, 192);
    } else {
        EXPECT_EQ(image.width, 0);
    }
}

TEST_F(Images, A64MegapixelPictureKeepsItsSizeWithOrWithoutATexture) {
    Image image = load_image_texture(canvas.renderer(), test_file("huge.png"));
    // 8000 * 8000 is 64,000,000 pixels, or 256,000,000 bytes at four per pixel. The texture
    // pointer is not looked at, so a null one passes as long as the size is kept, unlike the
    // unreadable files above, which report 0 by 0.
    EXPECT_EQ(image.width, 8000);
    EXPECT_EQ(image.height, 8000);
}

TEST_F(Images, PixelsKeepTheirPlacesAndColours) {
    ASSERT_TRUE(draw_picture("quad.png", 0));
    // Four different colours in a two by two block tell a swapped row or column from swapped
    // channels: with red and blue exchanged, (0, 0) would turn blue and (0, 1) red, while green
    // and white stayed as they are.
    canvas.expect_pixels({{0, 0, {255, 0, 0, 255}},
                          {1, 0, {0, 255, 0, 255}},
                          {0, 1, {0, 0, 255, 255}},
                          {1, 1, {255, 255, 255, 255}}},
                         0);
}

TEST_F(Images, SeeThroughPartsStaySeeThrough) {
    ASSERT_TRUE(draw_picture("alpha.png", 100));
    // At x 5 the cleared grey of 100 must come through untouched; at x 35 the picture's own colour
    // must cover it. Clearing to grey rather than black also shows up a transparent pixel that is
    // drawn as black.
    canvas.expect_pixels({{5, 10, {100, 100, 100, 255}}, {35, 10, {30, 60, 250, 255}}}, 0);

    // The icon path decodes the same way: alpha 0 on the left, 255 on the right.
    DecodedImage decoded = decode_image_file(test_file("alpha.png"));
    ASSERT_TRUE(decoded.pixels);
    // The rows are packed without padding, 40 pixels of four bytes each, and alpha is the last
    // byte: (10 * 40 + 5) * 4 + 3 = 1623 for the pixel at x 5, y 10.
    EXPECT_EQ(decoded.pixels.get()[(10 * 40 + 5) * 4 + 3], 0);
    EXPECT_EQ(decoded.pixels.get()[(10 * 40 + 35) * 4 + 3], 255);
    DecodedImage opaque = decode_image_file(test_file("logo.png"));
    ASSERT_TRUE(opaque.pixels);
    EXPECT_EQ(opaque.pixels.get()[3], 255);
}

TEST(DefaultIcon, ARoundFaceAtItsPixels) {
    SDL_Surface* icon = make_default_icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->w, 64);
    EXPECT_EQ(icon->h, 64);
    EXPECT_EQ(icon->format, SDL_PIXELFORMAT_ABGR8888);
    struct Row {
        const char* what;
        int x, y;
        Rgba want;
    };
    // The drawing is mirrored about the line between columns 31 and 32, so the eyes at 40 and 23
    // add up to 63. Rows 46 and 47 pin the upper edge of the smile to the pixel, as rows 0 and 2
    // bracket the edge of the disc.
    const Row rows[] = {
        {"centre: face", 32, 32, {255, 200, 40, 255}},
        {"top: rim", 32, 2, {240, 120, 20, 255}},
        {"corner: see-through", 0, 0, {0, 0, 0, 0}},
        {"just outside the disc", 32, 0, {0, 0, 0, 0}},
        {"right eye", 40, 24, {60, 40, 20, 255}},
        {"left eye", 23, 24, {60, 40, 20, 255}},
        {"smile", 32, 47, {60, 40, 20, 255}},
        {"above the smile", 32, 46, {255, 200, 40, 255}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Rows lie pitch bytes apart, which may be more than 64 * 4, so y goes with the pitch and
        // only x with the pixel size. On a little-endian machine ABGR8888 is stored as red, green,
        // blue, alpha.
        const uint8_t* p =
            static_cast<const uint8_t*>(icon->pixels) + row.y * icon->pitch + row.x * 4;
        Rgba got{p[0], p[1], p[2], p[3]};
        EXPECT_TRUE(near(got, row.want, 0)) << got;
    }
    SDL_DestroySurface(icon);
}

// Whatever the logo file holds, the window gets a picture: the logo, else the drawn face. (The
// e2e test window_icon reads it back from the X server.)
TEST_F(Images, WindowIconFromTheLogoOrTheDrawnFace) {
    struct Row {
        const char* logo;
        int width, height;
    };
    // 64 by 64 is the size of the drawn face, so it marks the fallback. A logo that decodes
    // reports its own size, even when that is 1 by 1.
    const Row rows[] = {{"logo.png", 200, 100},  {"alpha.png", 40, 20},
                        {"one.png", 1, 1},       {"missing.png", 64, 64},
                        {"corrupt.png", 64, 64}, {"truncated.png", 64, 64}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.logo);
        const IconSize size = set_window_icon(canvas.window(), test_file(row.logo));
        EXPECT_EQ(size.width, row.width);
        EXPECT_EQ(size.height, row.height);
    }
    // Without a window the size is 0, although the same logo gave 200 by 100 above.
    const IconSize none = set_window_icon(nullptr, test_file("logo.png"));
    EXPECT_EQ(none.width, 0);
}

class LauncherImages : public Images {
  protected:
    TempFolder work;
    LauncherState state;
    void SetUp() override {
        // A failed assertion in the base SetUp returns only from that function, so the next line
        // still runs. It merely copies a pointer, and gtest then skips the test body.
        Images::SetUp();
        state.renderer = canvas.renderer();
    }
};

TEST_F(LauncherImages, LoadOrderJpegBeforePngAndNoneIsNormal) {
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;
        float background_width;  // 0: no background texture
        float logo_width;
    };
    // The two backgrounds differ in width, 192 for red.jpg and 160 for green.png, so the width
    // alone tells which file was taken.
    const Row rows[] = {
        {"nothing", {}, 0, 0},
        {"both backgrounds: the JPEG wins",
         {{"red.jpg", "launcher-background.jpg"}, {"green.png", "launcher-background.png"}},
         192,
         0},
        {"only the PNG", {{"green.png", "launcher-background.png"}}, 160, 0},
        {"a broken JPEG falls back on the PNG",
         {{"corrupt.jpg", "launcher-background.jpg"}, {"green.png", "launcher-background.png"}},
         160,
         0},
        {"logo", {{"logo.png", "title-logo.png"}}, 0, 200},
        {"a broken logo", {{"truncated.png", "title-logo.png"}}, 0, 0},
    };
    // Each row runs twice, because load_images must choose the same files whether or not
    // decode_images_early has been through the folder first.
    for (const bool early : {false, true})
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << (early ? ", decoded early" : ""));
            // A new folder for each run, so files copied for one row can't decide the next.
            TempFolder folder;
            for (auto [from, to] : row.files)
                copy_in(folder, from, to);
            LauncherState s;
            s.renderer = canvas.renderer();
            if (early) decode_images_early(folder.path());
            load_images(s.renderer, folder.path(), s.logo, s.background);
            EXPECT_EQ(s.background.texture != nullptr, row.background_width > 0);
            EXPECT_EQ(s.background.width, row.background_width);
            EXPECT_EQ(s.logo.texture != nullptr, row.logo_width > 0);
            EXPECT_EQ(s.logo.width, row.logo_width);
        }
}

// Pictures decoded early (on another thread, in the renderer's own byte order) draw the same
// pixels as pictures decoded when the window loads them, see-through parts and tint included.
TEST_F(LauncherImages, AnEarlyDecodeGivesTheSamePicture) {
    for (const char* file : {"alpha.png", "green.png", "logo.png"}) {
        SCOPED_TRACE(file);
        TempFolder folder;
        copy_in(folder, file, "launcher-background.png");
        copy_in(folder, file, "title-logo.png");
        // Loads the folder one way or the other, draws the background and then the logo stretched
        // over the whole canvas, and returns 2 * 64 * 64 = 8192 pixels together with the
        // background's opaque flag.
        auto drawn = [&](bool early) {
            LauncherState s;
            s.renderer = canvas.renderer();
            if (early) decode_images_early(folder.path());
            load_images(s.renderer, folder.path(), s.logo, s.background);
            std::vector<Rgba> pixels;
            EXPECT_NE(s.background.texture, nullptr);
            // gtest's ASSERT macros can't be used in a lambda that returns a value, so the failure
            // is recorded by EXPECT_NE and the lambda leaves here before the null texture is used.
            if (!s.background.texture) return std::make_pair(pixels, false);
            for (const Image* image : {&s.background, &s.logo}) {
                canvas.clear(40, 80, 120);
                SDL_SetTextureColorModFloat(image->texture, 0.86f, 0.86f, 0.9f);
                SDL_FRect dest{0, 0, 64, 64};
                SDL_RenderTexture(canvas.renderer(), image->texture, nullptr, &dest);
                canvas.read();
                for (int y = 0; y < 64; ++y) {
                    for (int x = 0; x < 64; ++x)
                        pixels.push_back(canvas.pixel(x, y));
                }
            }
            const bool opaque = s.background.opaque;
            // Six loads share one canvas in this test, so each run gives its textures back instead
            // of leaving them until the renderer is destroyed.
            SDL_DestroyTexture(s.background.texture);
            SDL_DestroyTexture(s.logo.texture);
            return std::make_pair(pixels, opaque);
        };
        const auto [plain, plain_opaque] = drawn(false);
        const auto [early, early_opaque] = drawn(true);
        EXPECT_EQ(plain_opaque, early_opaque);
        // The loop below indexes both lists with one counter, so unequal lengths must end the test
        // here.
        ASSERT_EQ(plain.size(), early.size());
        // Differences are counted and reported once, rather than as up to 8192 separate failures.
        int differ = 0;
        for (size_t i = 0; i < plain.size(); ++i)
            differ += near(plain[i], early[i], 0) ? 0 : 1;
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(LauncherImages, ReloadPicksUpWhatAnInstallLeftAndDropsWhatItRemoved) {
    load_images(state.renderer, work.path(), state.logo, state.background);
    EXPECT_EQ(state.logo.texture, nullptr);
    EXPECT_EQ(state.background.texture, nullptr);

    copy_in(work, "logo.png", "title-logo.png");
    copy_in(work, "red.jpg", "launcher-background.jpg");
    reload_images(state.renderer, work.path(), state.logo, state.background);
    EXPECT_NE(state.logo.texture, nullptr);
    EXPECT_EQ(state.background.width, 192);

    std::filesystem::remove(work.path() / "launcher-background.jpg");
    std::filesystem::remove(work.path() / "title-logo.png");
    copy_in(work, "green.png", "launcher-background.png");
    // With the JPEG gone, the width must change from 192 to the PNG's 160, and the logo must go
    // back to null rather than keep the picture loaded before its file was removed.
    reload_images(state.renderer, work.path(), state.logo, state.background);
    EXPECT_EQ(state.logo.texture, nullptr);
    EXPECT_EQ(state.background.width, 160);
}

}  // namespace
