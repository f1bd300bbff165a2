/*
 * Turns positions and sizes into the vertices, indices and line segments of each shape, with y
 * growing downwards. Filled shapes come out as vertices ready to draw; chevron, check mark, cross
 * and spinner come out as segments that still have to go through stroke_vertices. The only thing
 * kept between calls is the rounded rectangle's index table, which is the same for every size.
 */
#include "draw/shape_vertices.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

SDL_Vertex vertex(float x, float y, SDL_FColor colour) {
    return SDL_Vertex{{x, y}, colour, {0, 0}};
}

std::array<int, kRoundedRectIndexCount> make_fan_indices() {
    std::array<int, kRoundedRectIndexCount> indices{};
    for (int i = 1; i <= 36; ++i) {
        indices[(i - 1) * 3 + 0] = 0;
        indices[(i - 1) * 3 + 1] = i;
        // The remainder closes the fan: triangle 1 is 0, 1, 2, and triangle 36 is 0, 36, 1.
        indices[(i - 1) * 3 + 2] = i % 36 + 1;
    }
    return indices;
}

}  // namespace

QuadVertices stroke_vertices(SDL_FPoint p, SDL_FPoint q, float t, SDL_FColor colour) {
    float dx = q.x - p.x;
    float dy = q.y - p.y;
    // The floor avoids dividing by zero. When p equals q the direction is then 0, all four corners
    // coincide and nothing shows.
    float length = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
    float ux = dx / length;
    float uy = dy / length;
    // e lengthens the stroke at both ends and n widens it to both sides, each by t / 2. From (0,
    // 0) to (10, 0) with t = 2, e is (1, 0) and n is (0, 1), so the corners are (-1, 1), (11, 1),
    // (11, -1) and (-1, -1).
    float ex = ux * t / 2;
    float ey = uy * t / 2;
    float nx = -uy * t / 2;
    float ny = ux * t / 2;
    return {
        vertex(p.x - ex + nx, p.y - ey + ny, colour), vertex(q.x + ex + nx, q.y + ey + ny, colour),
        vertex(q.x + ex - nx, q.y + ey - ny, colour), vertex(p.x - ex - nx, p.y - ey - ny, colour)};
}

RoundedRectVertices rounded_rect_vertices(float x, float y, float w, float h, float radius,
                                          SDL_FColor colour) {
    // A 100 x 20 box with radius 16 gets r = 10, so its short sides become half circles.
    float r = std::min({radius, w / 2, h / 2});
    RoundedRectVertices v{};
    v[0] = vertex(x + w / 2, y + h / 2, colour);
    const SDL_FPoint centres[4] = {
        {x + w - r, y + r}, {x + r, y + r}, {x + r, y + h - r}, {x + w - r, y + h - r}};
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j <= 8; ++j) {
            // Each corner sweeps 90 degrees in 8 steps of 11.25. The sine is subtracted below
            // because y grows downwards, so corner 0 runs from the right edge up to the top one.
            float a = (k * 90.0f + j * 11.25f) * kPi / 180.0f;
            // Fills 1 to 36 in rim order, which make_fan_indices relies on; the straight sides
            // arise where one corner's last point meets the next one's first.
            v[1 + k * 9 + j] =
                vertex(centres[k].x + r * std::cos(a), centres[k].y - r * std::sin(a), colour);
        }
    }
    return v;
}

const std::array<int, kRoundedRectIndexCount>& rounded_rect_indices() {
    static const std::array<int, kRoundedRectIndexCount> indices = make_fan_indices();
    return indices;
}

QuadVertices gradient_quad_vertices(float x0, float y0, float x1, float y1, SDL_FColor top_left,
                                    SDL_FColor top_right, SDL_FColor bottom_right,
                                    SDL_FColor bottom_left) {
    return {vertex(x0, y0, top_left), vertex(x1, y0, top_right), vertex(x1, y1, bottom_right),
            vertex(x0, y1, bottom_left)};
}

std::array<Segment, 2> chevron_segments(float cx, float cy, float s, int dir) {
    // With s = 8 and dir = 1 the tip lies 2 right of cx and the arms end 2 left of it, 4 above and
    // 4 below.
    SDL_FPoint tip{cx + 0.25f * dir * s, cy};
    SDL_FPoint a{cx - 0.25f * dir * s, cy - 0.5f * s};
    SDL_FPoint b{cx - 0.25f * dir * s, cy + 0.5f * s};
    return {Segment{tip, a}, Segment{tip, b}};
}

std::array<Segment, 2> check_mark_segments(float x, float y, float s) {
    // Starts at the left just below the middle, dips to the low point p2 and rises to the right
    // edge, all inside the s x s box at (x, y).
    SDL_FPoint p1{x, y + 0.55f * s};
    SDL_FPoint p2{x + 0.36f * s, y + 0.88f * s};
    SDL_FPoint p3{x + s, y + 0.12f * s};
    return {Segment{p1, p2}, Segment{p2, p3}};
}

std::array<Segment, 2> cross_segments(float x, float y, float s) {
    return {Segment{{x, y}, {x + s, y + s}}, Segment{{x + s, y}, {x, y + s}}};
}

std::array<SpinnerStroke, kSpinnerStrokes> spinner_strokes(float cx, float cy, float r, float phase,
                                                           float alpha) {
    std::array<SpinnerStroke, kSpinnerStrokes> strokes{};
    float start = 5 * phase;
    for (int i = 0; i < kSpinnerStrokes; ++i) {
        // The 18 strokes cover 17 * 0.26 + 0.27 = 4.69 radians of the 6.28 in a circle, which
        // leaves an opening between head and tail.
        float a0 = start + 0.26f * i;
        float a1 = a0 + 0.27f;  // overlaps the next stroke by 0.01 rad, so the ring has no gaps
        strokes[i].segment = {{cx + r * std::cos(a0), cy + r * std::sin(a0)},
                              {cx + r * std::cos(a1), cy + r * std::sin(a1)}};
        // Counting from i + 1 keeps the tail visible: the first stroke gets 1/18 of alpha and the
        // last gets all of it.
        strokes[i].alpha = alpha * static_cast<float>(i + 1) / kSpinnerStrokes;
    }
    return strokes;
}
