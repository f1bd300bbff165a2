// The trash that deletes of the tests go to: $XDG_DATA_HOME/Trash. ctest points XDG_DATA_HOME
// into the build folder, so nothing reaches the user's own trash; Wine uses that folder as its
// Recycle Bin when it exists, so it is made first.
#pragma once

#include <filesystem>

#include "platform/env.h"
#include "platform/text.h"
#include "support/temp_tree.h"

namespace test_support {

inline fs::path test_trash(const TempFolder& fallback_home) {
    std::optional<std::string> data_home = platform::get_env("XDG_DATA_HOME");
    if (!data_home || data_home->empty()) {
        data_home = platform::path_to_utf8(fallback_home / "xdg");
        platform::set_env("XDG_DATA_HOME", *data_home);
    }
    fs::path trash = platform::utf8_to_path(*data_home) / "Trash";
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    return trash;
}

}  // namespace test_support
