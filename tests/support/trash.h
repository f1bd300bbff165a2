// The trash that deletes of the tests go to: $XDG_DATA_HOME/Trash. ctest points XDG_DATA_HOME
// into the build folder, so nothing reaches the user's own trash; Wine uses that folder as its
// Recycle Bin when it exists, so it is made first. Where it cannot use that, Wine falls back to
// the trash under WINEHOMEDIR (the user's home): the tests point that into their tree too.
// The trash rules send an item that cannot be renamed into the home trash (another file system:
// a tmpfs /tmp, say) to its own file system's trash, $topdir/.Trash-$uid, which is outside every
// tree of the tests; a test whose files are there gets a data home inside its own folder.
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

// True when a folder of `tmp` can be renamed into `data_home`: the question a delete asks.
inline bool renames_into(const TempFolder& tmp, const fs::path& data_home) {
#ifdef _WIN32
    // Wine keeps the Recycle Bin it found at its start; the prefix and the build folder share
    // one file system.
    (void)tmp;
    (void)data_home;
    return true;
#else
    std::error_code ec;
    fs::create_directories(data_home, ec);
    fs::path probe = tmp / "rename probe";
    fs::path moved = data_home / tmp.path().filename();
    fs::create_directories(probe, ec);
    fs::rename(probe, moved, ec);
    if (ec) return false;
    fs::remove(moved, ec);
    return true;
#endif
}

inline fs::path test_trash(const TempFolder& tmp) {
    // The data home ctest gave, kept from the first call: later ones may have set another.
    static const std::optional<std::string> given = platform::get_env("XDG_DATA_HOME");
    std::string data_home;
    if (given && !given->empty() && renames_into(tmp, platform::utf8_to_path(*given))) {
        data_home = *given;
    } else {
        data_home = platform::path_to_utf8(tmp / "xdg");
        set_wine_home(tmp / "home");
    }
    platform::set_env("XDG_DATA_HOME", data_home);
    fs::path trash = platform::utf8_to_path(data_home) / "Trash";
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    return trash;
}

// Empties from the trash what deletes of files under `folder` put there, recognised by the
// folder's unique name in each item's .trashinfo: a run of the suite leaves the trash as it was.
inline void forget_trashed(const fs::path& trash, const fs::path& folder) {
    std::string mark = platform::path_to_utf8(folder.filename());
    std::error_code ec;
    for (fs::directory_iterator it(trash / "info", ec), end; !ec && it != end; it.increment(ec)) {
        if (read_text(it->path()).find(mark) == std::string::npos) continue;
        fs::path info = it->path();
        std::error_code ignored;
        fs::remove_all(trash / "files" / info.stem(), ignored);
        fs::remove(info, ignored);
    }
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
