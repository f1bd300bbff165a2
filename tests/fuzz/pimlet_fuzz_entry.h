// One fuzz input run through the avatar reader, the resident list and the save editor, all on
// in-memory files. Shared by the libFuzzer target and the test that replays the corpus.
//
// Input: byte 0 the slot (255 = 0xFFFFFFFF, else modulo 72), byte 1 options (bit 0 raw files,
// bit 1 side face paint given, bit 2 the avatar also goes to the editor unconverted).
// Raw: two 16-bit lengths, Pimlet.sav, Player.sav, then the avatar file.
// Otherwise: a count and that many 8-byte edits (file, kind, 16-bit offset, 32-bit value) of a
// complete built-in save, then the avatar file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Empty when every check held; otherwise what went wrong.
std::string run_pimlet_fuzz_input(std::span<const uint8_t> data);
