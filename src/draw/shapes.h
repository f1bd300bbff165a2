// Filled shapes drawn as coloured, untextured triangles: the vertices of shape_vertices.h handed
// to SDL_RenderGeometry. Positions and sizes are output pixels; every draw_ call takes the
// address of the renderer to draw with, which the caller may point elsewhere between calls.
#pragma once

#include <SDL3/SDL_render.h>

#include "draw/shape_vertices.h"

void fill_rounded_rect(SDL_Renderer* const* renderer, float x, float y, float w, float h,
                       float radius, SDL_FColor colour);
void stroke_segment(SDL_Renderer* const* renderer, SDL_FPoint p, SDL_FPoint q, float thickness,
                    SDL_FColor colour);
void draw_chevron(SDL_Renderer* const* renderer, float cx, float cy, float size, int direction,
                  float thickness, SDL_FColor colour);
void draw_check_mark(SDL_Renderer* const* renderer, float x, float y, float size, float thickness,
                     SDL_FColor colour);
void draw_cross(SDL_Renderer* const* renderer, float x, float y, float size, float thickness,
                SDL_FColor colour);
void draw_spinner(SDL_Renderer* const* renderer, float cx, float cy, float radius, float thickness,
                  float phase, SDL_FColor colour);
void draw_quad(SDL_Renderer* const* renderer, const QuadVertices& vertices);

// The box, in output pixels, of every shape drawn while a ShapeBounds lives (one at a time, on
// the drawing thread): where a frame's moving parts lie.
struct ShapeBox {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool any = false;
};

class ShapeBounds {
  public:
    explicit ShapeBounds(ShapeBox& box);
    ~ShapeBounds();
    ShapeBounds(const ShapeBounds&) = delete;
    ShapeBounds& operator=(const ShapeBounds&) = delete;

  private:
    ShapeBox* previous_;
};
