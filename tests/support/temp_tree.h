// Temporary folders and file trees for tests that work on real files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/wait.h"

namespace test_support {

namespace fs = std::filesystem;

// A path in the temporary folder that no other test, and no other run of the tests, uses: the
// stem, this process's id and a random number.
inline fs::path unique_temp_path(std::string_view stem) {
    std::string name(stem);
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    name.append("_").append(std::to_string(platform::current_process_id()));
    name.append("_").append(std::to_string(std::random_device()() % 1000000));
    return fs::temp_directory_path() / platform::utf8_to_path(name);
}

// The stem followed by the running test's suite and name.
inline std::string test_named(std::string_view stem) {
    std::string name(stem);
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        name.append(info->test_suite_name()).append("_").append(info->name());
    }
    return name;
}

// Removes the folder with everything in it, also files a test made read-only (Windows refuses
// to delete those), and tries again for up to 10 s while something still holds a file: Wine
// lets go of a finished process's files a moment after it reports the end.
inline void remove_folder(const fs::path& dir) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code pec;
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, pec);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fs::remove_all(dir, ec), ec && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A fresh folder named after the stem and the running test, unique to this run, removed again
// with everything in it. The one temporary folder of the tests.
class TempFolder {
  public:
    explicit TempFolder(std::string_view stem = "vorrin_") {
        path_ = unique_temp_path(test_named(stem));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { remove_folder(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view relative) const {
        return path_ / platform::utf8_to_path(relative);
    }

  private:
    fs::path path_;
};

// Writes the bytes, creating missing parent folders.
inline void write_file(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << platform::path_to_utf8(path);
}

inline std::string read_text(const fs::path& path) {
    return platform::read_file(path).value_or("<unreadable>");
}

// Every folder and file below `root`, by relative path with '/' between the elements: the file
// bytes, or "<folder>". Two trees are the same, byte for byte, when their maps are equal.
inline std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string relative = platform::path_to_utf8(it->path().lexically_relative(root));
        for (char& c : relative) {
            if (c == '\\') c = '/';
        }
        out[relative] = it->is_directory() ? "<folder>" : read_text(it->path());
    }
    return out;
}

}  // namespace test_support
