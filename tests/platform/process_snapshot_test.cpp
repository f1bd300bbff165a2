#include "platform/process_snapshot.h"

#include <gtest/gtest.h>

#include "support/running_game.h"
#include "support/temp_tree.h"

namespace {

using test_support::wait_until;

// Longer than the 15 bytes that Linux keeps of a program's name, in mixed case.
TEST(ProcessSnapshot, SeesAProgramByItsWholeNameIgnoringCase) {
    test_support::TempFolder tmp;
    std::string folder = tmp.path().filename().string();
    std::string name = "Vorrin_Snapshot_" + folder.substr(folder.rfind('_') + 1) + ".EXE";
    std::string asked = name;
    for (char& c : asked)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto running = [&] { return platform::any_process_named({"other.exe", asked}); };

    EXPECT_FALSE(running());
    {
        test_support::RunningGame game(tmp.path(), name);
        EXPECT_TRUE(wait_until(running));
        // The first 15 characters are "Vorrin_Snapshot"; a lookup that compared cut names would
        // wrongly find the game by them.
        EXPECT_FALSE(platform::any_process_named({name.substr(0, 15)}));
        game.stop();
        EXPECT_TRUE(wait_until([&] { return !running(); }));
    }
}

}  // namespace
