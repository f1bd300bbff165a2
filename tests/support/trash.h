// The trash that deletes of the tests go to: $XDG_DATA_HOME/Trash. ctest points XDG_DATA_HOME
// into the build folder, so nothing reaches the user's own trash; Wine uses that folder as its
// Recycle Bin when it exists, so it is made first. Where it cannot use that, Wine falls back to
// the trash under WINEHOMEDIR (the user's home): the tests point that into their tree too.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/text.h"
#include "support/temp_tree.h"

namespace test_support {

// Wine's home for its fallback trash, "\\??\\" and a Windows path; nothing elsewhere.
inline void set_wine_home(const fs::path& home) {
#ifdef _WIN32
    fs::create_directories(home);
    platform::set_env("WINEHOMEDIR", "\\??\\" + platform::path_to_utf8(fs::absolute(home)));
#else
    (void)home;
#endif
}

inline fs::path test_trash(const TempFolder& fallback_home) {
    std::optional<std::string> data_home = platform::get_env("XDG_DATA_HOME");
    if (!data_home || data_home->empty()) {
        data_home = platform::path_to_utf8(fallback_home / "xdg");
        platform::set_env("XDG_DATA_HOME", *data_home);
        set_wine_home(fallback_home / "home");
    }
    fs::path trash = platform::utf8_to_path(*data_home) / "Trash";
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    return trash;
}

// No trash can be made while the object lives: $XDG_DATA_HOME is a folder of the test's tree in
// which "Trash" is a file, and Wine's fallback home has a file for its ".local". Both variables
// are put back.
class ScopedNoTrash {
  public:
    explicit ScopedNoTrash(const fs::path& scratch)
        : data_home_(platform::get_env("XDG_DATA_HOME")),
          wine_home_(platform::get_env("WINEHOMEDIR")) {
        write_file(scratch / "Trash", "a file where the trash would go");
        write_file(scratch / "home" / ".local", "a file where the home's trash would go");
        platform::set_env("XDG_DATA_HOME", platform::path_to_utf8(scratch));
        set_wine_home(scratch / "home");
    }
    ~ScopedNoTrash() {
        put_back("XDG_DATA_HOME", data_home_);
        put_back("WINEHOMEDIR", wine_home_);
    }
    ScopedNoTrash(const ScopedNoTrash&) = delete;
    ScopedNoTrash& operator=(const ScopedNoTrash&) = delete;

  private:
    static void put_back(const char* name, const std::optional<std::string>& value) {
        if (value) {
            platform::set_env(name, *value);
        } else {
            platform::unset_env(name);
        }
    }
    std::optional<std::string> data_home_;
    std::optional<std::string> wine_home_;
};

}  // namespace test_support
