#include <gtest/gtest.h>

#include <optional>

#include <filesystem>
#include <fstream>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/captured_stdout.h"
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

// Every line the launcher prints goes through print_line: whatever bytes a file name, a child's
// line or an error message holds, the terminal gets one line of plain text.
TEST(Text, PrintedLinesAreTerminalSafe) {
    struct Row {
        const char* what;
        std::string line;
        std::string printed;
    };
    const Row rows[] = {
        {"plain text stays", "Imported Pimlet Zoë into slot 3.",
         "Imported Pimlet Zoë into slot 3."},
        {"tabs and backslashes stay", "a\tb C:\\Games\\Vorrin\\", "a\tb C:\\Games\\Vorrin\\"},
        {"CJK and emoji stay", "島 🎮", "島 🎮"},
        {"clipboard write (OSC 52)", "x\x1b]52;c;SGVsbG8=\x07y", "x\\x1b]52;c;SGVsbG8=\\x07y"},
        {"clear screen", "\x1b[2Jname", "\\x1b[2Jname"},
        {"line ends", "FAILED: a\r\nINSTALLED", "FAILED: a\\x0d\\x0aINSTALLED"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"DEL and other C0", "\x7f\x01\x08\x0b\x0c\x1f", "\\x7f\\x01\\x08\\x0b\\x0c\\x1f"},
        {"C1 controls, CSI and NEL",
         "\xc2\x9b"
         "2J \xc2\x85 \xc2\x80",
         "\\xc2\\x9b"
         "2J \\xc2\\x85 \\xc2\\x80"},
        {"first printable beyond C1", "\xc2\xa0", "\xc2\xa0"},
        {"a right-to-left override that turns the rest around", "Zo\xc3\xab\xe2\x80\xaegpj.exe",
         "Zo\xc3\xab\\xe2\\x80\\xaegpj.exe"},
        {"an isolate and a pop", "\xe2\x81\xa7x\xe2\x81\xa9", "\\xe2\\x81\\xa7x\\xe2\\x81\\xa9"},
        {"line and paragraph separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a\\xe2\\x80\\xa8"
         "b\\xe2\\x80\\xa9"},
        {"right-to-left letters and marks stay", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe2\x80\x8f",
         "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe2\x80\x8f"},
        {"a raw C1 byte",
         "\x9b"
         "2J",
         "\\x9b"
         "2J"},
        {"Latin-1, not UTF-8", "dump\xe9", "dump\\xe9"},
        {"overlong dots", "x/\xc0\xae\xc0\xae", "x/\\xc0\\xae\\xc0\\xae"},
        {"overlong NUL", "n\xc0\x80t", "n\\xc0\\x80t"},
        {"encoded surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"cut character at the end", "ab\xe5\xb3", "ab\\xe5\\xb3"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(platform::terminal_safe(row.line), row.printed);
        test_support::capture_stdout();
        platform::print_line(row.line);
        platform::print_line(row.line, true);
        EXPECT_EQ(test_support::captured_stdout(), row.printed + "\n" + row.printed);
    }
}

// A text cut to a byte bound ends between characters: a character across the bound goes whole,
// bad bytes are one character each (a run of them is not eaten back to nothing).
TEST(Text, CutsEndBetweenCharacters) {
    struct Row {
        const char* what;
        std::string text;
        size_t max;
        size_t cut;
    };
    const Row rows[] = {
        {"shorter than the bound", "ab", 5, 2},
        {"ASCII", "abcdef", 4, 4},
        {"a two-byte letter across the bound", "ab\xc3\xa9", 3, 2},
        {"a two-byte letter just inside", "ab\xc3\xa9x", 4, 4},
        {"a three-byte letter, one byte in", "a\xe5\xb3\xb6", 2, 1},
        {"a three-byte letter, two bytes in", "a\xe5\xb3\xb6", 3, 1},
        {"a four-byte character, three bytes in", "\xf0\x9f\x8e\xae", 3, 0},
        {"continuation bytes only", std::string(10, '\x80'), 4, 4},
        {"a lead byte without its ends", "ab\xe5xy", 3, 3},
        {"a cut character before the bound", "a\xe5\xb3xyz", 4, 4},
        {"an overlong form is two bytes of their own", "a\xc0\xae", 2, 2},
        {"bound zero", "\xc3\xa9", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(platform::utf8_cut(row.text, row.max), row.cut);
    }
}

// On POSIX a wide text carries any bytes, so a path that is not UTF-8 makes the round trip; on
// Windows paths are UTF-16 and what is not UTF-8 has no wide form.
TEST(Text, WideTextCarriesEveryByteOnPosix) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows paths are UTF-16";
#else
    const std::string rows[] = {"dump\xe9",     "x/\xc0\xae\xc0\xae",   "n\xc0\x80t", "\xff\xfe",
                                "\xed\xb2\x80", std::string("a\0b", 3), "ok é 島"};
    for (const std::string& bytes : rows) {
        SCOPED_TRACE(platform::terminal_safe(bytes));
        EXPECT_EQ(platform::wide_to_utf8(platform::utf8_to_wide(bytes)), bytes);
    }
    // A decoder that reads the overlong form as '.' would turn the folder into its parent.
    EXPECT_EQ(platform::utf8_to_wide("\xc0\xae").find(L'.'), std::wstring::npos);
#endif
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
