// One fuzz input run through the font check and, where the check takes the font, through the
// atlas packing at three sizes, on an in-memory font of exactly the input's size (so that
// AddressSanitizer sees any read past it). Shared by the libFuzzer target and the test that
// replays the corpus.
#pragma once

#include <cstdint>
#include <span>

// True when the check took the font (and the packing ran).
bool run_font_fuzz_input(std::span<const uint8_t> data);
