// A temporary installation tree for one test: <root>/port/build/work/VorrinLauncher.exe, with
// the process-wide PathSet resolved from it and a trash of its own. Removed when the test ends.
// The one hand-made installation of the tests; fixtures add what their test needs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/paths.h"
#include "platform/text.h"
#include "support/temp_tree.h"
#include "support/trash.h"

class TestTree {
  public:
    explicit TestTree(std::string_view stem = "vorrin_") : folder(stem) {
        std::filesystem::create_directories(work);
        resolve_paths_from(work / "VorrinLauncher.exe");
        // Restores and the shader-cache row delete to the trash: never the user's own, also
        // when the test program runs outside ctest; what they put there goes with the tree.
        trash = test_support::test_trash(folder);
    }
    ~TestTree() { test_support::forget_trashed(trash, folder.path()); }
    TestTree(const TestTree&) = delete;
    TestTree& operator=(const TestTree&) = delete;

#ifdef FAKE_PYTHON_EXE
    // The stand-in interpreter as deps/python/python.exe, where the launcher looks for it.
    std::filesystem::path add_fake_python() const {
        std::filesystem::path python = port / "deps" / "python" / "python.exe";
        std::filesystem::create_directories(python.parent_path());
        std::filesystem::copy_file(platform::utf8_to_path(FAKE_PYTHON_EXE), python,
                                   std::filesystem::copy_options::overwrite_existing);
        return python;
    }
#endif

    static void write(const std::filesystem::path& file, std::string_view bytes) {
        test_support::write_file(file, bytes);
    }
    static std::string read(const std::filesystem::path& file) {
        return test_support::read_text(file);
    }

    test_support::TempFolder folder;
    std::filesystem::path trash;
    std::filesystem::path root = folder.path();
    std::filesystem::path port = root / "port";
    std::filesystem::path build = port / "build";
    std::filesystem::path work = build / "work";
};
