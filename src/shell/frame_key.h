// Frames that would look the same are not drawn. Where vertical sync does not pace the loop
// (the software renderer, a remote or virtual display) an idle window would otherwise draw the
// same picture as often as the loop runs.
#pragma once

#include <cstdint>

#include "menu/status_block.h"

struct LauncherState;

// The focus markers' pulse is drawn in this many steps of alpha; between two steps a frame
// shows no change worth drawing.
inline constexpr float kPulseSteps = 16;

// What a frame would show, reduced to what can be seen: frames with equal keys differ by less
// than half a pixel in every place and by less than a step of the pulse.
struct FrameKey {
    int width = 0;
    int height = 0;
    uint64_t content = 0;  // texts, rows, colours, icons, rounded places and the pulse step
    uint64_t still = 0;    // the same without what moves by itself (the pulse, the spinners)
    // Something moves by half a pixel or more from frame to frame (a spinner, the page fade,
    // a backdrop due to be drawn again): no other key equals this one.
    bool moving = false;
    // What the key was made of that the drawing needs too, so that a frame reads it once.
    StatusBlockContent status;
};

// The key of a frame of width x height output pixels drawn now. Lays the frame out for that
// size first (the layout record that drawing reads).
FrameKey frame_key(LauncherState& state, int width, int height, uint64_t now_ticks);

// True when a frame with the key next would look like the one on screen, drawn with the key
// shown; never while something moves.
bool same_frame(const FrameKey& next, const FrameKey& shown);

// Seconds until a frame of width x height would first differ from one drawn now by what moves
// with time alone (a step of the pulse, the drifting picture by half a pixel), looked for in
// steps of `step` seconds up to `limit`; `limit` when nothing changes before. For a frame
// whose key does not move.
float seconds_to_next_change(const LauncherState& state, int width, int height, float step,
                             float limit);
