/*
 * Checks shapes first as plain vertices and segments, without a renderer, and then as pixels on a
 * software canvas. The rounded rectangle's vertex order and its index list are tested apart but
 * must agree: the indices make a fan round vertex 0 over the 36 rim points that follow it. Marks,
 * strokes and the spinner are checked by position, direction and opacity. The pixel tests hand the
 * draw calls the address of the renderer pointer and have to call canvas.read() before they look
 * at colours.
 */
#include "draw/shapes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "draw/render_fixture.h"

namespace {

float distance(SDL_FPoint a, SDL_FPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(RoundedRect, RadiusIsCutAndEveryCornerIsAQuarterCircle) {
    struct Row {
        const char* name;
        float x, y, w, h, radius;
        float want_radius;
    };
    // The expected radius is the smallest of radius, w / 2 and h / 2: a radius of 90 on 300 by 40
    // gives min(90, 150, 20) = 20, and 1000 on 50 by 50 gives 25.
    const Row rows[] = {
        {"plain corners", 10, 20, 200, 100, 12, 12},
        {"radius 0 is a rectangle", 10, 20, 200, 100, 0, 0},
        {"cut to half the height: a pill", 0, 0, 300, 40, 90, 20},
        {"cut to half the width", 0, 0, 30, 100, 90, 15},
        {"a square with a large radius is a disc", 5, 5, 50, 50, 1000, 25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const float r = row.want_radius;
        RoundedRectVertices v =
            rounded_rect_vertices(row.x, row.y, row.w, row.h, row.radius, {1, 0.5f, 0.25f, 1});
        // One centre and four corners of nine points each: 1 + 4 * 9 = 37. The checks below index
        // up to v[36], so a wrong size must stop the test.
        ASSERT_EQ(v.size(), 37u);
        EXPECT_FLOAT_EQ(v[0].position.x, row.x + row.w / 2);
        EXPECT_FLOAT_EQ(v[0].position.y, row.y + row.h / 2);
        // Top right, top left, bottom left, bottom right, the order in which the corners' vertices
        // follow each other. Each centre lies one cut radius in from both sides.
        const SDL_FPoint centres[4] = {{row.x + row.w - r, row.y + r},
                                       {row.x + r, row.y + r},
                                       {row.x + r, row.y + row.h - r},
                                       {row.x + row.w - r, row.y + row.h - r}};
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j <= 8; ++j) {
                // Corner k begins at 1 + 9 * k, that is at 1, 10, 19 and 28. With radius 0 its
                // nine points all fall on the rectangle's corner, and the distance check still
                // holds with r = 0.
                const SDL_Vertex& p = v[1 + k * 9 + j];
                EXPECT_NEAR(distance(p.position, centres[k]), r, 1e-3f) << k << "/" << j;
                EXPECT_GE(p.position.x, row.x - 1e-3f);
                EXPECT_LE(p.position.x, row.x + row.w + 1e-3f);
                EXPECT_GE(p.position.y, row.y - 1e-3f);
                EXPECT_LE(p.position.y, row.y + row.h + 1e-3f);
                EXPECT_EQ(p.color.g, 0.5f);
                EXPECT_EQ(p.tex_coord.x, 0.0f);
            }
        }
        // The first point of each corner is on its side's edge: the right edge for top-right
        // (angle 0), the top edge for top-left (90 degrees), and so on round the rectangle.
        EXPECT_NEAR(v[1].position.x, row.x + row.w, 1e-3f);
        EXPECT_NEAR(v[10].position.y, row.y, 1e-3f);
        EXPECT_NEAR(v[19].position.x, row.x, 1e-3f);
        EXPECT_NEAR(v[28].position.y, row.y + row.h, 1e-3f);
    }
}

TEST(RoundedRect, FanOf36TrianglesRoundTheCentre) {
    const auto& indices = rounded_rect_indices();
    ASSERT_EQ(indices.size(), 108u);
    for (int i = 1; i <= 36; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(indices[(i - 1) * 3], 0);
        EXPECT_EQ(indices[(i - 1) * 3 + 1], i);
        // The modulo closes the fan: i = 35 gives 36, while i = 36 gives 0 + 1 = 1, joining the
        // last rim point to the first. Without it the last triangle would name vertex 37, which
        // does not exist.
        EXPECT_EQ(indices[(i - 1) * 3 + 2], i % 36 + 1);
    }
}

TEST(Stroke, SquareEndsHalfTheThicknessBeyondBothPoints) {
    QuadVertices v = stroke_vertices({0, 0}, {10, 0}, 2, {1, 1, 1, 1});
    // Half the thickness is 1, so the ends move out from 0 and 10 to -1 and 11, and the sides lie
    // at y 1 and -1. The corners go round the outline: along one side from start to end, then back
    // along the other.
    const SDL_FPoint want[4] = {{-1, 1}, {11, 1}, {11, -1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].position.x, want[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].position.y, want[i].y) << i;
    }
    // Diagonal: the corners lie thickness/2 across the stroke from the end points.
    QuadVertices d = stroke_vertices({0, 0}, {3, 4}, 4, {1, 1, 1, 1});
    EXPECT_NEAR(distance(d[0].position, d[3].position), 4, 1e-4f);
    // From (0, 0) to (3, 4) the length is 5, and half of the thickness 4 is added at each end: 5 +
    // 2 + 2 = 9.
    EXPECT_NEAR(distance(d[0].position, d[1].position), 5 + 4, 1e-4f);
}

TEST(Stroke, ZeroLengthHasNoDivisionByZeroAndNoArea) {
    QuadVertices v = stroke_vertices({7, 9}, {7, 9}, 3, {1, 1, 1, 1});
    for (const SDL_Vertex& p : v) {
        EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
        // Equal end points give no direction to extend along, so all four corners fall on the
        // point itself and even the square ends vanish.
        EXPECT_FLOAT_EQ(p.position.x, 7);
        EXPECT_FLOAT_EQ(p.position.y, 9);
    }
}

TEST(Marks, ChevronTipPointsTheGivenWay) {
    struct Row {
        int direction;
        float tip_x, arm_x;
    };
    // At size 40 the tip lies 10 to the given side of x 100 and the arms end 10 to the other side,
    // 20 above and below y 50. Direction -1 mirrors x and leaves y alone.
    for (const Row& row : {Row{+1, 110, 90}, Row{-1, 90, 110}}) {
        SCOPED_TRACE(row.direction);
        auto s = chevron_segments(100, 50, 40, row.direction);
        EXPECT_FLOAT_EQ(s[0].from.x, row.tip_x);
        EXPECT_FLOAT_EQ(s[0].from.y, 50);
        EXPECT_EQ(s[1].from.x, s[0].from.x);
        EXPECT_FLOAT_EQ(s[0].to.x, row.arm_x);
        EXPECT_FLOAT_EQ(s[0].to.y, 30);
        EXPECT_FLOAT_EQ(s[1].to.x, row.arm_x);
        EXPECT_FLOAT_EQ(s[1].to.y, 70);
    }
}

TEST(Marks, CheckMarkAndCrossStayInTheirBox) {
    // The box runs from (10, 20) to (60, 70). The limits apply to the end points of the segments,
    // before a stroke gives them any thickness.
    for (const auto& segments : {check_mark_segments(10, 20, 50), cross_segments(10, 20, 50)}) {
        for (const Segment& s : segments) {
            for (SDL_FPoint p : {s.from, s.to}) {
                EXPECT_GE(p.x, 10);
                EXPECT_LE(p.x, 60);
                EXPECT_GE(p.y, 20);
                EXPECT_LE(p.y, 70);
            }
        }
    }
    auto check = check_mark_segments(10, 20, 50);
    EXPECT_EQ(check[0].to.x, check[1].from.x);  // one joined stroke
    // The second segment ends 0.12 of the side below the top of the box: 20 + 6 = 26.
    EXPECT_FLOAT_EQ(check[1].to.y, 20 + 0.12f * 50);
}

// What the spinner looks like: a ring of strokes on the circle with no gap between them, faint
// at the tail and full at the head, turning as the phase grows.
TEST(Spinner, AClosedArcThatFadesToItsHeadAndTurns) {
    const float cx = 50, cy = 40, r = 20, phase = 0.3f, alpha = 0.8f;
    auto angle = [&](SDL_FPoint p) { return std::atan2(p.y - cy, p.x - cx); };
    auto turn = [](float from, float to) {  // from -> to, in (-pi, pi]
        // remainder brings the difference to within half a turn, so a step over the seam of atan2,
        // from 3.1 to -3.1, counts as about +0.08 and not as -6.2.
        float d = std::remainder(to - from, 2 * 3.14159265f);
        return d;
    };
    auto strokes = spinner_strokes(cx, cy, r, phase, alpha);
    ASSERT_EQ(strokes.size(), static_cast<size_t>(kSpinnerStrokes));
    for (size_t i = 0; i < strokes.size(); ++i) {
        SCOPED_TRACE(i);
        const Segment& s = strokes[i].segment;
        EXPECT_NEAR(distance(s.from, {cx, cy}), r, 1e-4f);
        EXPECT_NEAR(distance(s.to, {cx, cy}), r, 1e-4f);
        EXPECT_GT(turn(angle(s.from), angle(s.to)), 0);  // drawn in the turning direction
        // The last stroke is the head, with no later one to overlap or to be fainter than.
        if (i + 1 < strokes.size()) {
            // The next stroke starts before this one ends: no gap shows in the ring.
            EXPECT_LT(turn(angle(s.to), angle(strokes[i + 1].segment.from)), 0);
            EXPECT_LT(strokes[i].alpha, strokes[i + 1].alpha);
        }
    }
    EXPECT_GT(strokes.front().alpha, 0);
    EXPECT_FLOAT_EQ(strokes.back().alpha, alpha);
    // A tenth later the whole ring has turned by the same angle.
    auto later = spinner_strokes(cx, cy, r, phase + 0.1f, alpha);
    // The first stroke's turn is measured rather than prescribed, and every other stroke must
    // match it. Changing the spinner's speed keeps the test valid as long as 0.1 of phase turns it
    // forward by less than half a circle.
    const float moved = turn(angle(strokes[0].segment.from), angle(later[0].segment.from));
    EXPECT_GT(moved, 0);
    for (size_t i = 0; i < strokes.size(); ++i) {
        EXPECT_NEAR(turn(angle(strokes[i].segment.from), angle(later[i].segment.from)), moved,
                    1e-4f);
    }
}

// The draw calls on SDL's software renderer.
class ShapePixels : public testing::Test {
  protected:
    SoftwareCanvas canvas{200, 120};
    void SetUp() override {
        ASSERT_TRUE(canvas.ok()) << SDL_GetError();
        // A new target texture has undefined content, so it is cleared to the opaque black that
        // the checks expect wherever nothing was drawn.
        canvas.clear(0, 0, 0);
    }
};

TEST_F(ShapePixels, RoundedRectFillsInsideAndLeavesTheCornersOut) {
    // The box reaches from (20, 20) to (180, 100), with the top left corner's centre at (50, 50).
    // The pixel (22, 22) is about 39.6 from that centre, beyond the radius of 30, so it stays
    // black although it lies inside the box.
    fill_rounded_rect(canvas.renderer_address(), 20, 20, 160, 80, 30, {1, 0, 0, 1});
    canvas.read();
    canvas.expect_pixels({{100, 60, {255, 0, 0, 255}},
                          {21, 60, {255, 0, 0, 255}},  // the straight left side
                          {22, 22, {0, 0, 0, 255}},    // cut off by the corner
                          {178, 98, {0, 0, 0, 255}},
                          {10, 60, {0, 0, 0, 255}}},  // outside
                         0);
}

TEST_F(ShapePixels, StrokesBlendAndAZeroLengthOneShowsNothing) {
    // Half-opaque blue over black gives 0.5 * 255 = 127.5, hence 128 with a tolerance of 2. The
    // stroke is 6 thick and covers y 47 to 53, so y 56 stays black.
    stroke_segment(canvas.renderer_address(), {20, 50}, {180, 50}, 6, {0, 0, 1, 0.5f});
    stroke_segment(canvas.renderer_address(), {100, 100}, {100, 100}, 10, {1, 1, 1, 1});
    canvas.read();
    canvas.expect_pixels({{100, 50, {0, 0, 128, 255}}, {100, 56, {0, 0, 0, 255}}}, 2);
    // The box holds 20 * 20 = 400 pixels, so all of them must still be black: a stroke of no
    // length leaves not even a square dot 10 wide.
    EXPECT_EQ(canvas.count(90, 90, 110, 110, {0, 0, 0, 255}, 0), 400);
}

TEST_F(ShapePixels, GradientQuadHasItsCornerColours) {
    // The colours go round from the top left: top right, bottom right, bottom left. Pixels are
    // sampled at their centres, half a pixel inside the corners, so a little of the neighbouring
    // colours mixes in, about 1 of 255 over the height of 120; the tolerance leaves room for that.
    draw_quad(canvas.renderer_address(),
              gradient_quad_vertices(0, 0, 200, 120, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                                     {1, 1, 1, 1}));
    canvas.read();
    canvas.expect_pixels({{0, 0, {255, 0, 0, 255}},
                          {199, 0, {0, 255, 0, 255}},
                          {199, 119, {0, 0, 255, 255}},
                          {0, 119, {255, 255, 255, 255}}},
                         6);
}

TEST_F(ShapePixels, NoRendererDrawsNothing) {
    // Two cases are covered: a valid address that holds a null renderer, and a null address. Both
    // calls must return without drawing or crashing.
    SDL_Renderer* none = nullptr;
    fill_rounded_rect(&none, 0, 0, 10, 10, 2, {1, 1, 1, 1});
    draw_spinner(nullptr, 10, 10, 5, 1, 0, {1, 1, 1, 1});
    draw_spinner(canvas.renderer_address(), 100, 60, 30, 4, 0, {1, 1, 1, 1});
    canvas.read();
    // The box encloses the whole ring of radius 30 round (100, 60). Only strokes close to full
    // white are within 40 of it, so the faint tail doesn't count and the limit is a low one.
    EXPECT_GT(canvas.count(60, 20, 140, 100, {255, 255, 255, 255}, 40), 50);
}

}  // namespace
