// Replays the committed fuzz corpus through the fuzz target's entry function, so that every
// input the fuzzer once found interesting keeps passing in the ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>

#include "pimlet_fuzz_entry.h"
#include "platform/text.h"
#include "save_fixtures.h"

namespace {

TEST(FuzzCorpus, EveryInputPassesItsChecks) {
    const auto corpus = platform::utf8_to_path(VORRIN_FUZZ_CORPUS);
    size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(platform::path_to_utf8(entry.path().filename()));
        EXPECT_EQ(run_pimlet_fuzz_input(fixtures::read_file(entry.path())), "");
        ++inputs;
    }
    EXPECT_GT(inputs, 0u) << "no corpus in " << VORRIN_FUZZ_CORPUS;
}

}  // namespace
