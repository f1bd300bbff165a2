// What a drawing put where: every glyph and shape drawn while a NoteDraws lives is noted with
// its box and a digest of what decides its pixels. Two drawings' notes tell where their
// pictures can differ, so that a kept layer is drawn again only there.
#pragma once

#include <cstdint>
#include <vector>

#include <SDL3/SDL_rect.h>

struct NotedDraw {
    SDL_Rect box{};  // every pixel the draw can touch, in output pixels
    uint64_t digest = 0;
};

using DrawNotes = std::vector<NotedDraw>;

// One at a time, on the drawing thread. With `dry` nothing is drawn, only noted.
class NoteDraws {
  public:
    NoteDraws(DrawNotes& notes, bool dry);
    ~NoteDraws();
    NoteDraws(const NoteDraws&) = delete;
    NoteDraws& operator=(const NoteDraws&) = delete;
};

// While one lives, draws whose box misses `within` are left out.
class DrawOnlyWithin {
  public:
    explicit DrawOnlyWithin(const SDL_Rect& within);
    ~DrawOnlyWithin();
    DrawOnlyWithin(const DrawOnlyWithin&) = delete;
    DrawOnlyWithin& operator=(const DrawOnlyWithin&) = delete;
};

// True while draws are noted or left out: the drawing functions then call note_draw.
bool draws_noted();
// True while the drawing is a dry run or a redrawing of some places, not a whole drawing.
bool drawing_in_part();

// Called by the drawing functions before each draw of the box left, top, right, bottom (output
// pixels, as the draw gives them) with the digest of its inputs; false: do not draw it.
bool note_draw(float left, float top, float right, float bottom, uint64_t digest);

// FNV-1a over bytes, chained from `seed`.
uint64_t digest_bytes(const void* data, size_t size, uint64_t seed = 14695981039346656037ull);

// Where two drawings' pictures can differ, as at most `most` rectangles inside w x h: the boxes
// of the draws in one and not the other, merged and grown until every draw of either drawing
// that meets one lies wholly inside it. False when that cannot be told (the draws
// both have come in another order) or the rectangles would cover most of the frame: the whole
// layer is drawn again.
bool draw_differences(const DrawNotes& before, const DrawNotes& after, int w, int h,
                      std::vector<SDL_Rect>& out, size_t most = 8);
