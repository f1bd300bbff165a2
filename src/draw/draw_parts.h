// Which parts of a drawing to draw. A frame keeps what stands still in a layer and draws only
// what moves by itself (the focus markers' pulse, the spinners) over it every time.
#pragma once

enum class DrawParts { All, Still, Moving };

inline bool draws_still(DrawParts parts) {
    return parts != DrawParts::Moving;
}
inline bool draws_moving(DrawParts parts) {
    return parts != DrawParts::Still;
}
