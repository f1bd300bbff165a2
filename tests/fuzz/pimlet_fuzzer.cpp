// libFuzzer target: build and run with scripts/fuzz-pimlet.
#include <cstdio>
#include <cstdlib>

#include "pimlet_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem = run_pimlet_fuzz_input({data, size});
    // libFuzzer ignores the returned text; the abort turns a broken rule into a crash whose input
    // it saves.
    if (!problem.empty()) {
        std::fprintf(stderr, "check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
