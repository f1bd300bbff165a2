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

// A fresh folder named after the running test, removed again with everything in it.
class TempFolder {
  public:
    TempFolder() {
        path_ = unique_temp_path(test_named("vorrin_"));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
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

// Polls `done` until it holds or `limit` has passed; true when it held.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace test_support
