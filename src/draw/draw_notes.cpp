#include "draw/draw_notes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

DrawNotes* g_notes = nullptr;
bool g_dry = false;
const SDL_Rect* g_within = nullptr;
SDL_Rect g_within_rect{};

// The rasteriser truncates places to whole pixels and may reach a pixel past a shape's edge.
constexpr int kMargin = 2;

SDL_Rect box_of(float left, float top, float right, float bottom) {
    const int x0 = static_cast<int>(std::floor(std::min(left, right))) - kMargin;
    const int y0 = static_cast<int>(std::floor(std::min(top, bottom))) - kMargin;
    const int x1 = static_cast<int>(std::ceil(std::max(left, right))) + kMargin;
    const int y1 = static_cast<int>(std::ceil(std::max(top, bottom))) + kMargin;
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

bool meets(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Joins rectangles that overlap or nearly touch until none do.
void merge(std::vector<SDL_Rect>& rects) {
    constexpr int kNear = 16;
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < rects.size() && !joined; ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                SDL_Rect grown{rects[i].x - kNear, rects[i].y - kNear, rects[i].w + 2 * kNear,
                               rects[i].h + 2 * kNear};
                if (!meets(grown, rects[j])) continue;
                SDL_Rect both;
                SDL_GetRectUnion(&rects[i], &rects[j], &both);
                rects[i] = both;
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                joined = true;
                break;
            }
        }
    }
}

// Draws of `from` whose digest `other` holds fewer times: what only `from` drew.
void only_in(const DrawNotes& from, const DrawNotes& other, std::vector<SDL_Rect>& boxes,
             std::vector<uint64_t>& common) {
    std::vector<uint64_t> left;  // the other's digests not yet matched, sorted
    left.reserve(other.size());
    for (const NotedDraw& d : other)
        left.push_back(d.digest);
    std::sort(left.begin(), left.end());
    std::vector<bool> used(left.size(), false);
    for (const NotedDraw& d : from) {
        size_t at = static_cast<size_t>(std::lower_bound(left.begin(), left.end(), d.digest) -
                                        left.begin());
        while (at < left.size() && left[at] == d.digest && used[at])
            ++at;
        if (at < left.size() && left[at] == d.digest) {
            used[at] = true;
            common.push_back(d.digest);
        } else {
            boxes.push_back(d.box);
        }
    }
}

}  // namespace

NoteDraws::NoteDraws(DrawNotes& notes, bool dry) {
    notes.clear();
    g_notes = &notes;
    g_dry = dry;
}

NoteDraws::~NoteDraws() {
    g_notes = nullptr;
    g_dry = false;
}

DrawOnlyWithin::DrawOnlyWithin(const SDL_Rect& within) {
    g_within_rect = within;
    g_within = &g_within_rect;
}

DrawOnlyWithin::~DrawOnlyWithin() {
    g_within = nullptr;
}

bool draws_noted() {
    return g_notes || g_within;
}

bool drawing_in_part() {
    return g_dry || g_within;
}

bool note_draw(float left, float top, float right, float bottom, uint64_t digest) {
    if (!g_notes && !g_within) return true;
    const SDL_Rect box = box_of(left, top, right, bottom);
    if (g_notes) g_notes->push_back(NotedDraw{box, digest});
    if (g_dry) return false;
    return !g_within || meets(box, *g_within);
}

uint64_t digest_bytes(const void* data, size_t size, uint64_t seed) {
    // Eight bytes at a time: a frame digests every glyph it draws.
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = seed;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

bool draw_differences(const DrawNotes& before, const DrawNotes& after, int w, int h,
                      std::vector<SDL_Rect>& out, size_t most) {
    out.clear();
    std::vector<SDL_Rect> boxes;
    std::vector<uint64_t> kept_before;
    std::vector<uint64_t> kept_after;
    only_in(before, after, boxes, kept_before);
    only_in(after, before, boxes, kept_after);
    // Draws in both, in another order, can blend to other pixels where they overlap.
    if (kept_before != kept_after) return false;
    out = boxes;
    // Each place grows until every draw of either drawing that meets it lies wholly inside: a
    // draw is then made again whole or not at all, and no place meets another.
    for (bool grew = true; grew;) {
        merge(out);
        grew = false;
        for (SDL_Rect& place : out) {
            for (const DrawNotes* notes : {&before, &after}) {
                for (const NotedDraw& d : *notes) {
                    if (!meets(d.box, place)) continue;
                    SDL_Rect both;
                    SDL_GetRectUnion(&place, &d.box, &both);
                    if (SDL_RectsEqual(&both, &place)) continue;
                    place = both;
                    grew = true;
                }
            }
        }
    }
    const SDL_Rect frame{0, 0, w, h};
    std::vector<SDL_Rect> inside;
    for (const SDL_Rect& place : out) {
        SDL_Rect part;
        if (SDL_GetRectIntersection(&place, &frame, &part)) inside.push_back(part);
    }
    out = std::move(inside);
    if (out.size() > most) return false;
    int64_t area = 0;
    for (const SDL_Rect& r : out)
        area += static_cast<int64_t>(r.w) * r.h;
    return area * 2 < static_cast<int64_t>(w) * h;
}
