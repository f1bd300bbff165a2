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
        std::filesystem::remove_all(root);
        port = root / "port";
        build = port / "build";
        work = build / "work";
        std::filesystem::create_directories(work);
        resolve_paths_from(work / "VorrinLauncher.exe");
    }
    ~TestTree() {
        std::error_code ec;
        std::filesystem::permissions(root, std::filesystem::perms::all, ec);
        std::filesystem::remove_all(root, ec);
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
