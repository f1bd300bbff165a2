// The launcher's colours, as (red, green, blue, alpha) from 0 to 1.
#pragma once

#include <SDL3/SDL_pixels.h>

inline constexpr SDL_FColor kWhite{1, 1, 1, 1};
// The orange of the subtitle, the card frames, a value to choose and the progress bar's fill.
inline constexpr SDL_FColor kAccent{0.98f, 0.7f, 0.3f, 1};
// A good state: its headline, check mark and spinner, a good value.
inline constexpr SDL_FColor kGood{0.8f, 0.9f, 0.46f, 1};
// A problem: its headline and cross, a value that needs doing something.
inline constexpr SDL_FColor kProblem{1, 0.5f, 0.42f, 1};
// Sublines, the KEYBOARD card's actions, a neutral value.
inline constexpr SDL_FColor kGrey{0.8f, 0.82f, 0.86f, 1};
// Text shadows, drawn a little right of and below the text.
inline constexpr SDL_FColor kShadow{0, 0, 0, 0.55f};
// The progress bar's track.
inline constexpr SDL_FColor kTrack{1, 1, 1, 0.18f};
