// libFuzzer target for the font check and the atlas packing: build and run with
// scripts/fuzz-font. A finding is a sanitizer report or a crash.
#include "font_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run_font_fuzz_input({data, size});
    return 0;
}
