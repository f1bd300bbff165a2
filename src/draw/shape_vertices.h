// What the filled shapes are made of: coloured, untextured triangles and the segments of the
// strokes, in output pixels. Pure: SDL's vertex and point types only, no call into SDL.
#pragma once

#include <SDL3/SDL_pixels.h>
#include <SDL3/SDL_rect.h>
#include <SDL3/SDL_render.h>

#include <array>

// Two triangles over vertices 0-1-2-3, shared by every quad.
inline constexpr std::array<int, 6> kQuadIndices = {0, 1, 2, 0, 2, 3};

inline constexpr int kRoundedRectVertexCount = 37;  // the centre and 4 corners of 9 points
inline constexpr int kRoundedRectIndexCount = 108;  // a fan of 36 triangles
inline constexpr int kSpinnerStrokes = 18;

struct Segment {
    SDL_FPoint from;
    SDL_FPoint to;
};

struct SpinnerStroke {
    Segment segment;
    float alpha;
};

using QuadVertices = std::array<SDL_Vertex, 4>;
using RoundedRectVertices = std::array<SDL_Vertex, kRoundedRectVertexCount>;

// A stroke from p to q with square ends that reach thickness/2 beyond both points.
QuadVertices stroke_vertices(SDL_FPoint p, SDL_FPoint q, float thickness, SDL_FColor colour);

// Vertex 0 is the centre, then 9 points per corner: top-right, top-left, bottom-left,
// bottom-right. The radius is cut to half the smaller side.
RoundedRectVertices rounded_rect_vertices(float x, float y, float w, float h, float radius,
                                          SDL_FColor colour);
const std::array<int, kRoundedRectIndexCount>& rounded_rect_indices();

// An axis-aligned quad with a colour per corner (gradients, shades).
QuadVertices gradient_quad_vertices(float x0, float y0, float x1, float y1, SDL_FColor top_left,
                                    SDL_FColor top_right, SDL_FColor bottom_right,
                                    SDL_FColor bottom_left);

// direction +1 points right, -1 left.
std::array<Segment, 2> chevron_segments(float cx, float cy, float size, int direction);
std::array<Segment, 2> check_mark_segments(float x, float y, float size);
std::array<Segment, 2> cross_segments(float x, float y, float size);
// The ring turns at 5 radians per second of phase; alpha rises from tail to head.
std::array<SpinnerStroke, kSpinnerStrokes> spinner_strokes(float cx, float cy, float radius,
                                                           float phase, float alpha);
