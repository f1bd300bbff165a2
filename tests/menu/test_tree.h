// A temporary installation tree for one test: <root>/port/build/work/VorrinLauncher.exe, with
// the process-wide PathSet resolved from it. Removed when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/paths.h"
#include "support/temp_tree.h"
#include "support/trash.h"

class TestTree {
  public:
    TestTree() {
        std::filesystem::create_directories(work);
        resolve_paths_from(work / "VorrinLauncher.exe");
        // Restores and the shader-cache row delete to the trash: never the user's own, also
        // when the test program runs outside ctest.
        test_support::test_trash(folder);
    }
    ~TestTree() { make_writable(root); }

    // Also removes files a test made read-only (Windows refuses to delete those).
    static void force_remove(const std::filesystem::path& dir) {
        make_writable(dir);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static void make_writable(const std::filesystem::path& dir) {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code pec;
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, pec);
        }
    }

    static void write(const std::filesystem::path& file, std::string_view bytes) {
        test_support::write_file(file, bytes);
    }
    static std::string read(const std::filesystem::path& file) {
        return test_support::read_text(file);
    }

    test_support::TempFolder folder;
    std::filesystem::path root = folder.path();
    std::filesystem::path port = root / "port";
    std::filesystem::path build = port / "build";
    std::filesystem::path work = build / "work";
};
