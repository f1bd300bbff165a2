/*
 * Pins down how an IniFile reads, looks up and rewrites settings, first on lines held in memory
 * and then on real files in a temporary tree. A load splits the file into lines and records the
 * path and an outcome, get answers from those lines alone, and set reads the file again, changes
 * or appends one line and writes the whole back. Because set depends on the path that load
 * records, the disk tests call load first even where it is bound to fail. The refusal and failure
 * tests check both sides, the bytes on disk and the lines in memory, since neither may change when
 * a set does not succeed.
 */
#include "base/ini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/failing_write.h"
#include "support/test_tree.h"

namespace {

// Fills the lines directly, with no load and no path, so the lookup rule is tested without
// touching the disk.
IniFile from_lines(std::vector<std::string> lines) {
    IniFile ini;
    ini.lines = std::move(lines);
    return ini;
}

// The key is the trimmed text before the first '=', compared whole and case-sensitively, and the
// first matching line wins whatever section it stands in: "vsync" gives "off" from [other], not
// "clock" from [display]. The value loses a trailing ';' or '#' note and outer blanks, so "window
// = a = b" yields "a = b". A key with nothing after '=' yields an empty string, while a line
// without '=' holds no key and leaves the default.
TEST(IniFile, GetMatchesKeysByTheLineRule) {
    struct Row {
        std::vector<std::string> lines;
        const char* key;
        const char* want;  // with the default "DEF"
    };
    const Row rows[] = {
        {{"[display]", "window=fullscreen ; full screen"}, "window", "fullscreen"},
        {{"windowed = yes"}, "window", "DEF"},
        {{"windowed = yes", "window\t= borderless"}, "window", "borderless"},
        {{"  # window = fullscreen"}, "window", "DEF"},
        {{"\t; window = fullscreen"}, "window", "DEF"},
        {{"#window = a", "  window = b # note"}, "window", "b"},
        {{"window = a", "window = b"}, "window", "a"},
        {{"[other]", "vsync = off", "[display]", "vsync = clock"}, "vsync", "off"},
        {{"window ="}, "window", ""},
        {{"window = ; nothing"}, "window", ""},
        {{"window yes"}, "window", "DEF"},
        {{"window"}, "window", "DEF"},
        {{"Window = fullscreen"}, "window", "DEF"},
        {{"window = a = b"}, "window", "a = b"},
        {{" \t width =  1920\t "}, "width", "1920"},
        {{}, "window", "DEF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.key << " in " << testing::PrintToString(row.lines));
        EXPECT_EQ(from_lines(row.lines).get(row.key, "DEF"), row.want);
    }
}

class IniFileOnDisk : public testing::Test {
  protected:
    TestTree tree;
    // Members initialise in declaration order, so paths() is asked only once the TestTree exists;
    // keep this below tree. GoogleTest builds a new fixture for each test, so tests share no file.
    std::filesystem::path file = paths().graphics_ini;
};

TEST_F(IniFileOnDisk, SetRewritesTheKeyLineInPlaceAndKeepsTheRest) {
    TestTree::write(file,
                    "[display]\nwindow=fullscreen ; full screen\n\n# hand note\nvsync = off\n");
    IniFile ini;
    ASSERT_TRUE(ini.load(file));
    EXPECT_EQ(ini.get("window", "windowed"), "fullscreen");
    EXPECT_EQ(ini.set("window", "borderless"), IniWrite::Written);
    // The changed line is rebuilt as "key = value", which drops its old spacing and its trailing
    // note. Other lines keep their text, blank ones included, but end in CR LF.
    EXPECT_EQ(TestTree::read(file),
              "[display]\r\nwindow = borderless\r\n\r\n# hand note\r\nvsync = off\r\n");
}

TEST_F(IniFileOnDisk, SetReloadsFirstSoHandEditsSurvive) {
    TestTree::write(file, "window = windowed\n");
    IniFile ini;
    ini.load(file);
    // Changes the file behind the loaded object, whose lines still lack "language". Writing those
    // stale lines back would delete the hand edit; set has to read the file again first. As
    // "volume" is in neither version, it is appended at the end.
    TestTree::write(file, "window = windowed\nlanguage = de\n");
    EXPECT_EQ(ini.set("volume", "50"), IniWrite::Written);
    EXPECT_EQ(TestTree::read(file), "window = windowed\r\nlanguage = de\r\nvolume = 50\r\n");
    EXPECT_EQ(ini.get("language", ""), "de");
}

TEST_F(IniFileOnDisk, MissingFileKeepsOldLinesAndTheFirstSetCreatesFolderAndFile) {
    IniFile ini;
    ini.lines = {"window = fullscreen"};
    EXPECT_FALSE(ini.load(file));
    EXPECT_EQ(ini.lines, std::vector<std::string>{"window = fullscreen"});
    // The path is recorded although the load failed, which is what lets a later set create the
    // file.
    EXPECT_EQ(ini.path, file);

    // A second object with no lines of its own, so the created file holds just the new key.
    IniFile fresh;
    EXPECT_FALSE(fresh.load(file));
    EXPECT_EQ(fresh.set("game", "D:\\Dump"), IniWrite::Written);
    EXPECT_EQ(TestTree::read(file), "game = D:\\Dump\r\n");
}

TEST_F(IniFileOnDisk, LoadKeepsLongLinesWholeAndSurvivesOddBytes) {
    struct Row {
        const char* name;
        std::string bytes;
        // A line's size excludes its line end, and a final line end opens no further line. In
        // "c=3\r\r\n" the first CR ends "c=3" and the CR LF after it ends an empty line, hence the
        // closing 3, 0.
        std::vector<size_t> sizes;  // of the loaded lines
    };
    const std::string long_line(5000, 'x');
    const std::string exact(1023, 'y');
    // The NUL row passes its length, 26, because a string built from the bare literal would stop
    // at the first zero byte. Its first line is 'a', '=', two zeros and 'b', so 5 bytes.
    const Row rows[] = {
        {"CR LF and LF", "a=1\r\nb=2\n\nc=3\r\r\n", {3, 3, 0, 3, 0}},
        {"no line end at the end", "a=1\nb=2", {3, 3}},
        {"CR alone", "a=1\rb=2\r\rc=3", {3, 3, 0, 3}},
        {"LF CR is two line ends", "a=1\n\rb=2\n", {3, 0, 3}},
        {"5000-byte line", long_line + "\nwindow = fullscreen\n", {5000, 19}},
        {"1023 bytes then LF", exact + "\nz=1\n", {1023, 3}},
        {"NUL bytes", std::string("a=\0\0b\nwindow = fullscreen\n", 26), {5, 19}},
        {"empty file", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestTree::write(file, row.bytes);
        IniFile ini;
        ASSERT_TRUE(ini.load(file));
        std::vector<size_t> sizes;
        for (const auto& l : ini.lines)
            sizes.push_back(l.size());
        EXPECT_EQ(sizes, row.sizes);
        // Just the rows with a "window" line qualify; they show that a key after a very long line
        // or after zero bytes is still found.
        if (row.bytes.find("window") != std::string::npos) {
            EXPECT_EQ(ini.get("window", "windowed"), "fullscreen");
        }
    }
}

// A file the reader refuses leaves the lines it had, says why, and is not written.
TEST_F(IniFileOnDisk, LoadSaysWhyItRefusesAndKeepsTheOldLines) {
    struct Row {
        const char* name;
        std::string bytes;
        IniRead read;
    };
    // The rows sit on both sides of the limits. One zero in four bytes is refused and one in five
    // is read; kIniMaxLines line ends plus a final "a" make one line too many. The UTF-32 LE mark
    // begins with the same two bytes as the UTF-16 LE mark, so the reader must look further than
    // those. The surrogate rows hold half a pair, which valid UTF-16 never does.
    const Row rows[] = {
        {"UTF-32 LE", std::string("\xFF\xFE\0\0v\0\0\0", 8), IniRead::NotText},
        {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0v", 8), IniRead::NotText},
        {"UTF-16 with a high surrogate last", std::string("\xFF\xFEv\0\x00\xD8", 6),
         IniRead::NotText},
        {"UTF-16 with a low surrogate first", std::string("\xFE\xFF\xDC\x00", 4), IniRead::NotText},
        {"a quarter zero bytes", std::string("abc\0", 4), IniRead::NotText},
        {"1 MiB and one byte", std::string(kIniMaxFileBytes + 1, 'a'), IniRead::TooLarge},
        {"10001 lines", std::string(kIniMaxLines, '\n') + "a", IniRead::TooLarge},
        {"1 MiB exactly", std::string(kIniMaxFileBytes, 'a'), IniRead::Read},
        {"fewer zero bytes", std::string("abcd\0", 5), IniRead::Read},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestTree::write(file, row.bytes);
        IniFile ini;
        ini.lines = {"vsync = off"};
        // load returns true exactly when the recorded outcome is Read.
        EXPECT_EQ(ini.load(file), row.read == IniRead::Read);
        EXPECT_EQ(ini.read, row.read);
        if (row.read == IniRead::Read) continue;
        EXPECT_EQ(ini.lines, std::vector<std::string>{"vsync = off"});
        // set meets the same refusal when it reads the file again, so it stops before writing and
        // the old value stays in memory.
        EXPECT_EQ(ini.set("vsync", "clock"), IniWrite::NotRead);
        EXPECT_EQ(ini.get("vsync", "auto"), "off");
        // Compared inside EXPECT_TRUE so that a failure does not print a megabyte of bytes.
        EXPECT_TRUE(TestTree::read(file) == row.bytes);
    }
}

TEST_F(IniFileOnDisk, ALongValueComesBackWholeAndKeepsItsNeighbours) {
    const std::string folder = "D:\\" + std::string(1500, 'd');
    // The 3000-byte line has no '=' and so no key, yet it must come through the rewrite uncut.
    TestTree::write(file, "; mine\n" + std::string(3000, 'n') + "\n");
    IniFile ini;
    ini.load(file);
    ASSERT_EQ(ini.set("game", folder), IniWrite::Written);
    // A separate object proves that the value came from the disk and not from the lines set left
    // in memory.
    IniFile again;
    ASSERT_TRUE(again.load(file));
    EXPECT_EQ(again.get("game", ""), folder);
    EXPECT_EQ(TestTree::read(file),
              "; mine\r\n" + std::string(3000, 'n') + "\r\ngame = " + folder + "\r\n");
}

TEST_F(IniFileOnDisk, LfFileIsRewrittenWithCrLfThroughout) {
    TestTree::write(file, "a = 1\nb = 2\n; c\n");
    IniFile ini;
    ini.load(file);
    ASSERT_EQ(ini.set("b", "3"), IniWrite::Written);
    EXPECT_EQ(TestTree::read(file), "a = 1\r\nb = 3\r\n; c\r\n");
}

TEST_F(IniFileOnDisk, AFolderInThePlaceOfTheFileIsReportedNotWritten) {
    // Makes a directory at the ini file's own path.
    std::filesystem::create_directories(file);
    IniFile ini;
    ini.lines = {"vsync = off"};
    EXPECT_FALSE(ini.load(file));
    EXPECT_EQ(ini.read, IniRead::NotAFile);
    EXPECT_EQ(ini.get("vsync", "auto"), "off");
    EXPECT_EQ(ini.set("vsync", "clock"), IniWrite::NotRead);
    EXPECT_TRUE(std::filesystem::is_directory(file));
    // The unsaved change is not kept in memory either.
    EXPECT_EQ(ini.get("vsync", "auto"), "off");
}

TEST_F(IniFileOnDisk, AFileInThePlaceOfTheFolderIsReportedNoFolder) {
    // Puts a plain file where the parent folder belongs, so the folder cannot be created and the
    // file in its way must stay untouched.
    TestTree::write(file.parent_path(), "not a folder");
    IniFile ini;
    ini.load(file);
    EXPECT_EQ(ini.set("vsync", "clock"), IniWrite::NoFolder);
    EXPECT_EQ(TestTree::read(file.parent_path()), "not a folder");
}

TEST_F(IniFileOnDisk, AByteOrderMarkIsNoPartOfTheFirstKeyAndIsKept) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Row {
        const char* name;
        std::string bytes;
        const char* key;
        const char* value;
        std::string want;  // the file afterwards
    };
    // A leading mark stays in front of whatever becomes the first line, so a file of the mark
    // alone turns into the mark followed directly by the new key. In the second-line row the
    // mark's bytes belong to the key, which therefore is not "window", and set appends a new line.
    const Row rows[] = {
        {"the first line's key", mark + "window=fullscreen\r\nvsync = off\r\n", "window",
         "borderless", mark + "window = borderless\r\nvsync = off\r\n"},
        {"another key", mark + "window=fullscreen\nvsync = off\n", "vsync", "clock",
         mark + "window=fullscreen\r\nvsync = clock\r\n"},
        {"a comment first", mark + "; mine\nwindow = windowed\n", "window", "fullscreen",
         mark + "; mine\r\nwindow = fullscreen\r\n"},
        {"the mark alone", mark, "window", "fullscreen", mark + "window = fullscreen\r\n"},
        // Only a mark at the very start is one; elsewhere the bytes are the line's own.
        {"a mark on the second line", "a = 1\n" + mark + "window = windowed\n", "window",
         "fullscreen", "a = 1\r\n" + mark + "window = windowed\r\nwindow = fullscreen\r\n"},
        {"no mark", "window = windowed\n", "window", "fullscreen", "window = fullscreen\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestTree::write(file, row.bytes);
        IniFile ini;
        ASSERT_TRUE(ini.load(file));
        // Limited to files whose first key follows the mark; both such rows hold "fullscreen".
        if (row.bytes.starts_with(mark + "window")) {
            EXPECT_EQ(ini.get("window", "windowed"), "fullscreen");
        }
        EXPECT_EQ(ini.set(row.key, row.value), IniWrite::Written);
        EXPECT_EQ(TestTree::read(file), row.want);
        EXPECT_EQ(ini.get(row.key, ""), row.value);
    }
}

// A settings write that fails half-way (a full disk; another program holding the file) leaves
// the old file byte for byte, with nothing beside it, and the lines as they were.
TEST_F(IniFileOnDisk, AWriteThatFailsLeavesTheOldFileWhole) {
    struct Row {
        std::filesystem::path file;
        std::string old_bytes;
        const char* key;
        const char* value;
        const char* old_value;
    };
    const Row rows[] = {
        {paths().graphics_ini, "; mine\r\nwindow = fullscreen\r\nvolume = 40\r\n", "volume", "50",
         "40"},
        {paths().graphics_ini, "\xEF\xBB\xBFwidth = 1920\nheight = 1080\n", "width", "2560",
         "1920"},
        {paths().launcher_ini, "game = D:\\Old dump\r\n", "game", "E:\\New dump", "D:\\Old dump"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.filename().string() + " " + row.key);
        TestTree::write(row.file, row.old_bytes);
        IniFile ini;
        ASSERT_TRUE(ini.load(row.file));
        {
            // The failure lasts for this block only, so the checks below and the second set run
            // with the file usable again.
            test_support::FailingWrite failing(row.file);
            ASSERT_TRUE(failing.active());
            // set reads before it writes. Where the simulated failure also blocks reading, it
            // stops at that first step and reports NotRead.
            EXPECT_EQ(ini.set(row.key, row.value), test_support::FailingWrite::blocks_reading()
                                                       ? IniWrite::NotRead
                                                       : IniWrite::NotWritten);
        }
        // The second row has a mark and bare LF ends, so even a mere conversion to CR LF would
        // show here.
        EXPECT_EQ(TestTree::read(row.file), row.old_bytes);
        EXPECT_EQ(ini.get(row.key, ""), row.old_value);
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(row.file.parent_path()))
            beside.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order. Comparing the full listing exposes any
        // temporary file left behind by the failed write.
        std::sort(beside.begin(), beside.end());
        // The rows share one tree, so graphics.ini from the earlier rows is still there when the
        // launcher.ini row runs. Putting that row first would break this expectation.
        std::vector<std::string> want{"graphics.ini"};
        if (row.file == paths().launcher_ini) want.push_back("launcher.ini");
        EXPECT_EQ(beside, want);
        // Once the file can be written again, the same change goes through.
        EXPECT_EQ(ini.set(row.key, row.value), IniWrite::Written);
        EXPECT_EQ(ini.get(row.key, ""), row.value);
    }
}

// Without a load there is no path to write to, and the refused value must not linger in the lines.
TEST(IniFile, SetWithoutAPathReportsNoFolder) {
    IniFile ini;
    EXPECT_EQ(ini.set("vsync", "clock"), IniWrite::NoFolder);
    EXPECT_TRUE(ini.lines.empty());
}

}  // namespace
