/*
 * Draws the launcher's shapes by sending the geometry from shape_vertices to SDL. The outlines
 * become strokes, each stroke becomes a quad, and quads and rounded rectangles all end in render,
 * the one place that calls SDL. There a shape first widens the box of the innermost live
 * ShapeBounds, then may be dropped by the draw notes. The renderer comes as a pointer to a pointer
 * and is read at each call; if either is null, nothing is drawn or measured.
 */
#include "draw/shapes.h"

#include <algorithm>

#include "draw/draw_notes.h"

namespace {

// The box that drawn shapes widen at the moment, null when nobody is measuring. It belongs to
// whoever made the ShapeBounds.
ShapeBox* g_bounds = nullptr;

void widen(ShapeBox& box, const SDL_Vertex* vertices, int count) {
    for (int i = 0; i < count; ++i) {
        const SDL_FPoint p = vertices[i].position;
        // The first vertex replaces the box instead of widening it, so the coordinates of an empty
        // box never count.
        if (!box.any) {
            box = {p.x, p.y, p.x, p.y, true};
            continue;
        }
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
}

void render(SDL_Renderer* const* renderer, const SDL_Vertex* vertices, int vertex_count,
            const int* indices, int index_count) {
    if (!renderer || !*renderer) return;
    // Comes before the draw notes, so a shape counts towards the bounds even when its drawing is
    // skipped below.
    if (g_bounds) widen(*g_bounds, vertices, vertex_count);
    // The box and digest are worked out only while draws are being noted.
    if (vertex_count > 0 && draws_noted()) {
        ShapeBox box;
        widen(box, vertices, vertex_count);
        uint64_t digest = digest_bytes(vertices, sizeof(SDL_Vertex) * vertex_count);
        // Continues from the vertices' digest, so one value covers positions, colours and the
        // order of the triangles.
        digest = digest_bytes(indices, sizeof(int) * index_count, digest);
        // A false answer means this shape is not sent to SDL.
        if (!note_draw(box.left, box.top, box.right, box.bottom, digest)) return;
    }
    // A failed call only loses this frame's shape; the next frame draws everything again.
    SDL_RenderGeometry(*renderer, nullptr, vertices, vertex_count, indices, index_count);
}

void render_segments(SDL_Renderer* const* renderer, const std::array<Segment, 2>& segments,
                     float thickness, SDL_FColor colour) {
    for (const Segment& s : segments)
        stroke_segment(renderer, s.from, s.to, thickness, colour);
}

}  // namespace

// The old pointer is saved before the body replaces it, so scopes can nest: shapes drawn in an
// inner one widen only the inner box. `box` is emptied here and must outlive this object, and
// scopes have to end in reverse order.
ShapeBounds::ShapeBounds(ShapeBox& box) : previous_(g_bounds) {
    box = ShapeBox{};
    g_bounds = &box;
}

ShapeBounds::~ShapeBounds() {
    g_bounds = previous_;
}

void fill_rounded_rect(SDL_Renderer* const* renderer, float x, float y, float w, float h,
                       float radius, SDL_FColor colour) {
    // The vertices are local to this call, while the indices come from the table shared by all
    // rounded rectangles.
    RoundedRectVertices v = rounded_rect_vertices(x, y, w, h, radius, colour);
    render(renderer, v.data(), static_cast<int>(v.size()), rounded_rect_indices().data(),
           kRoundedRectIndexCount);
}

void stroke_segment(SDL_Renderer* const* renderer, SDL_FPoint p, SDL_FPoint q, float thickness,
                    SDL_FColor colour) {
    draw_quad(renderer, stroke_vertices(p, q, thickness, colour));
}

void draw_quad(SDL_Renderer* const* renderer, const QuadVertices& v) {
    render(renderer, v.data(), 4, kQuadIndices.data(), static_cast<int>(kQuadIndices.size()));
}

void draw_chevron(SDL_Renderer* const* renderer, float cx, float cy, float size, int direction,
                  float thickness, SDL_FColor colour) {
    render_segments(renderer, chevron_segments(cx, cy, size, direction), thickness, colour);
}

void draw_check_mark(SDL_Renderer* const* renderer, float x, float y, float size, float thickness,
                     SDL_FColor colour) {
    render_segments(renderer, check_mark_segments(x, y, size), thickness, colour);
}

void draw_cross(SDL_Renderer* const* renderer, float x, float y, float size, float thickness,
                SDL_FColor colour) {
    render_segments(renderer, cross_segments(x, y, size), thickness, colour);
}

void draw_spinner(SDL_Renderer* const* renderer, float cx, float cy, float radius, float thickness,
                  float phase, SDL_FColor colour) {
    // The colour's own alpha is the strength of the head stroke; the others get their share of it.
    // Each of the 18 strokes is a separate quad, and so a separate call to render.
    for (const SpinnerStroke& s : spinner_strokes(cx, cy, radius, phase, colour.a)) {
        SDL_FColor c{colour.r, colour.g, colour.b, s.alpha};
        stroke_segment(renderer, s.segment.from, s.segment.to, thickness, c);
    }
}
