// A temporary installation tree for one test: <root>/port/build/work/VorrinLauncher.exe, with
// the process-wide PathSet resolved from it. Removed when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "shell/paths.h"

class TestTree {
  public:
    TestTree() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("vorrin_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        root = std::filesystem::temp_directory_path() / name;
        force_remove(root);
        port = root / "port";
        build = port / "build";
        work = build / "work";
        std::filesystem::create_directories(work);
        resolve_paths_from(work / "VorrinLauncher.exe");
    }
    ~TestTree() { force_remove(root); }

    // Also removes files a test made read-only (Windows refuses to delete those).
    static void force_remove(const std::filesystem::path& dir) {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code pec;
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, pec);
        }
        fs::remove_all(dir, ec);
    }

    // Writes `bytes` to the file, creating its folders.
    static void write(const std::filesystem::path& file, std::string_view bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path root, port, build, work;
};
