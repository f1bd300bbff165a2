#include <gtest/gtest.h>

#include <optional>

#include <filesystem>
#include <fstream>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

TEST(Text, Utf8PathRoundTrip) {
    const char* rows[] = {"", "plain", "D:\\Spiele\\Vorrin", "Jörg\\Ñandú", "島/セーブ", "emoji 🎮"};
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(platform::path_to_utf8(platform::utf8_to_path(text)), text);
        EXPECT_EQ(platform::wide_to_utf8(platform::utf8_to_wide(text)), text);
    }
    EXPECT_EQ(platform::utf8_to_wide("é"), L"\u00e9");
}

TEST(Text, NonAsciiNameReachesTheFileSystem) {
    fs::path dir = test_support::unique_temp_path("vorrin_text_test");
    fs::remove_all(dir);
    fs::path file = platform::utf8_to_path(platform::path_to_utf8(dir) + "/Sauvegarde é島.txt");
    ASSERT_TRUE(platform::create_directories(dir));
    { std::ofstream(file) << "x"; }
    EXPECT_TRUE(platform::is_file(file));
    bool found = false;
    for (const auto& e : fs::directory_iterator(dir)) {
        found |= platform::path_to_utf8(e.path().filename()) == "Sauvegarde é島.txt";
    }
    EXPECT_TRUE(found);
    fs::remove_all(dir);
}

TEST(Fs, FileAndFolderQuestions) {
    fs::path dir = test_support::unique_temp_path("vorrin_fs_test");
    fs::remove_all(dir);
    EXPECT_FALSE(platform::exists(dir));
    EXPECT_FALSE(platform::is_directory(dir));
    ASSERT_TRUE(platform::create_directories(dir / "a" / "b"));
    EXPECT_TRUE(platform::is_directory(dir / "a"));
    EXPECT_FALSE(platform::is_file(dir / "a"));
    { std::ofstream(dir / "f") << "x"; }
    EXPECT_TRUE(platform::is_file(dir / "f"));
    // A file where a folder should be.
    EXPECT_FALSE(platform::create_directories(dir / "f" / "sub"));
    fs::remove_all(dir);
}

TEST(Env, SetGetUnset) {
    const std::string name = "VORRIN_ENV_TEST_VALUE";
    platform::unset_env(name);
    EXPECT_FALSE(platform::get_env(name).has_value());
    ASSERT_TRUE(platform::set_env(name, "wert ü"));
    EXPECT_EQ(platform::get_env(name).value_or("?"), "wert ü");
    // Set to the empty text is present, not absent: the launcher adds its own value only
    // for an absent variable.
    ASSERT_TRUE(platform::set_env(name, ""));
    EXPECT_EQ(platform::get_env(name), std::optional<std::string>(""));
    ASSERT_TRUE(platform::unset_env(name));
    EXPECT_FALSE(platform::get_env(name).has_value());
}

}  // namespace
