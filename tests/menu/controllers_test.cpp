#include "menu/controllers.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "chooser_recorder.h"
#include "platform/fs.h"
#include "support/failing_write.h"
#include "support/odd_entries.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// [SECTION] controllers.ini

TEST(ControllersTemplate, IsTheExpectedTextWithCrLf) {
    std::string expected =
        platform::read_file(fs::path(VORRIN_TEST_FIXTURES) / "controllers.ini").value_or("");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(controllers_template(), expected);
    // No bare line feed anywhere: every line ends in CR LF.
    const std::string& text = controllers_template();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "at byte " << i;
        }
    }
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(ControllersTemplate, KeyboardKeysFollowTheSchemeInOrder) {
    std::vector<std::string> lines = crlf_lines(controllers_template());
    auto scheme = std::find(lines.begin(), lines.end(), "scheme = pc");
    ASSERT_NE(scheme, lines.end());
    const std::vector<std::string> keys = {
        "A = ENTER, SPACE",
        "B = ESC, BACKSPACE, B",
        "X = X, M",
        "Y = Y, R",
        "L = Q",
        "R = E",
        "ZL = Z",
        "ZR = C",
        "PLUS = =, NUM+",
        "MINUS = -, NUM-",
        "STICK_L = none",
        "STICK_R = none",
        "LEFT = NUM4",
        "UP = NUM8",
        "RIGHT = NUM6",
        "DOWN = NUM2",
        "LSTICK_LEFT = A, LEFT",
        "LSTICK_UP = W, UP",
        "LSTICK_RIGHT = D, RIGHT",
        "LSTICK_DOWN = S, DOWN",
        "RSTICK_LEFT = J",
        "RSTICK_UP = I",
        "RSTICK_RIGHT = L",
        "RSTICK_DOWN = K",
    };
    ASSERT_GE(lines.end() - scheme, 26);
    EXPECT_EQ(std::vector<std::string>(scheme + 1, scheme + 25), keys);
    EXPECT_EQ(*(scheme + 25), "");
    // Every line is a comment, a section, a key or blank.
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        bool ok = line.empty() || line[0] == ';' || line[0] == '[' ||
                  line.find(" = ") != std::string::npos;
        EXPECT_TRUE(ok);
    }
}

class ControllersFile : public RecordedMenuTest {};

TEST_F(ControllersFile, WrittenOnlyWhenNotARegularFile) {
    fs::path file = paths().controllers_ini;
    ensure_controllers_file(file);  // the config folder is made too
    EXPECT_EQ(TestTree::read(file), controllers_template());

    TestTree::write(file, "");  // the user emptied it: theirs to keep
    activate(MenuPage::Controls, RowAction::EditControllersIni);
    EXPECT_EQ(TestTree::read(file), "");
    EXPECT_EQ(edited(), std::vector<fs::path>{file});

    fs::remove(file);
    fs::create_directories(file);  // a folder of that name: the write fails quietly
    activate(MenuPage::Controls, RowAction::EditControllersIni);
    EXPECT_TRUE(platform::is_directory(file));
    EXPECT_EQ(state->page, MenuPage::Controls);
}

// A controllers.ini the player edited or linked, or something else of that name, is never
// written over by the template: a file that cannot be read, one in any encoding, a link to a
// file elsewhere, a link to a device, a FIFO. Nothing is left beside it.
TEST_F(ControllersFile, ThePlayersEntryIsNeverReplaced) {
    using test_support::OddEntry;
    struct Row {
        const char* name;
        std::optional<OddEntry> entry;  // nullopt: a file of these bytes
        std::string bytes;
        bool unreadable;
    };
    const Row rows[] = {
        {"CR alone", std::nullopt, "[general]\rlayout = labels\r", false},
        {"UTF-16 LE with its mark", std::nullopt, std::string("\xFF\xFEl\0=\0\r\0", 8), false},
        {"a file that cannot be read", std::nullopt, "layout = labels\r\n", true},
        {"a link to a file elsewhere", OddEntry::LinkToFile, "layout = labels\n", false},
        {"a link to /dev/zero", OddEntry::LinkToDevice, "", false},
        {"a FIFO", OddEntry::Fifo, "", false},
    };
    const fs::path file = paths().controllers_ini;
    const fs::path synced = tree.root / "synced" / "controllers.ini";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test_support::remove_folder(file.parent_path());
        fs::create_directories(file.parent_path());
        TestTree::write(row.entry ? synced : file, row.bytes);
        std::optional<test_support::OddEntryHere> odd;
        if (row.entry) {
            odd.emplace(*row.entry, file, synced);
            if (odd->why_not()) {
                std::cout << "row not made here: " << row.name << ": " << *odd->why_not() << "\n";
                continue;
            }
        }
        {
            std::optional<test_support::UnreadableFile> unreadable;
            if (row.unreadable) {
                unreadable.emplace(file);
                ASSERT_TRUE(unreadable->active());
            }
            activate(MenuPage::Controls, RowAction::EditControllersIni);
        }
        // The bytes stay where they are, the link's file's behind the link.
        if (!row.entry) {
            EXPECT_TRUE(TestTree::read(file) == row.bytes);
        } else if (row.entry == OddEntry::LinkToFile) {
            EXPECT_TRUE(TestTree::read(synced) == row.bytes);
        }
        if (row.entry && row.entry != OddEntry::LinkToFile) {
            EXPECT_FALSE(fs::is_regular_file(file));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
    }
}

// What the config folder holds after the template was asked for: only ever the template whole,
// the user's own file or nothing, never a cut-short template or a temporary beside it.
TEST_F(ControllersFile, TheTemplateArrivesWholeOrNotAtAll) {
    const fs::path file = paths().controllers_ini;
    struct Row {
        const char* name;
        std::function<void()> before;
        bool full_disk;
        bool written;
        std::optional<std::string> want;  // the file's bytes; nullopt: not a file
    };
    const Row rows[] = {
        {"nothing there", [] {}, false, true, controllers_template()},
        {"the user's own file", [&] { TestTree::write(file, "[general]\r\nlayout = labels\r\n"); },
         false, true, "[general]\r\nlayout = labels\r\n"},
        {"a folder of that name", [&] { fs::create_directories(file / "inside"); }, false, false,
         std::nullopt},
        {"a disk too full for it", [] {}, true, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
#ifdef _WIN32
        if (row.full_disk) continue;  // FailingWrite needs a file to hold there
#endif
        fs::remove_all(file.parent_path());
        row.before();
        bool written;
        {
            std::optional<test_support::FailingWrite> failing;
            if (row.full_disk) failing.emplace(file);
            written = ensure_controllers_file(file);
        }
        EXPECT_EQ(written, row.written);
        if (row.want) {
            EXPECT_EQ(TestTree::read(file), *row.want);
        } else {
            EXPECT_FALSE(fs::is_regular_file(file));
        }
        std::vector<std::string> beside;
        std::error_code ec;
        for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
             it.increment(ec))
            beside.push_back(it->path().filename().string());
        EXPECT_LE(beside.size(), 1u) << testing::PrintToString(beside);
    }
}

// [SECTION] Room code

class RoomCode : public RecordedMenuTest {
  protected:
    void SetUp() override {
        RecordedMenuTest::SetUp();
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    }
    void TearDown() override {
        SDL_Quit();
        RecordedMenuTest::TearDown();
    }
    void paste(const std::string& clipboard) {
        ASSERT_TRUE(SDL_SetClipboardText(clipboard.c_str())) << SDL_GetError();
        show(MenuPage::Settings);
        if (focus(RowAction::PasteRoomCode)) activate_row(*state);
    }
};

TEST_F(RoomCode, ClipboardTextsGiveTheCode) {
    struct Row {
        const char* name;
        std::string clipboard;
        const char* code;  // empty: refused
    };
    const Row rows[] = {
        {"lower case with hyphen", "abcde-12345", "ABCDE-12345"},
        {"no hyphen", "abcde12345", "ABCDE-12345"},
        {"spaces", " ab cd e 1234 5 ", "ABCDE-12345"},
        {"twelve letters", "ABCDEFGHIJKL", "ABCDE-FGHIJ"},
        {"UTF-8 letters skipped",
         "\xC3\xA4"
         "bcd\xC3\xA9"
         "12345xy",
         "BCD12-345XY"},
        {"punctuation first", "#[k7Q2m-Z9x4P]!", "K7Q2M-Z9X4P"},
        {"nine characters", "abcde-1234", ""},
        {"empty", "", ""},
        {"1 MB of separators, then a code", std::string(1 << 20, '-') + "abcde12345",
         "ABCDE-12345"},
        {"1 MB of letters", std::string(1 << 20, 'q'), "QQQQQ-QQQQQ"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestTree::write(paths().graphics_ini, "fullscreen = 1\r\n");
        paste(row.clipboard);
        std::string code = row.code;
        if (code.empty()) {
            EXPECT_EQ(state->status_text,
                      "No room code on the clipboard: copy the 10-character code your friend "
                      "sent (XXXXX-XXXXX).");
            EXPECT_FALSE(state->status_ok);
            EXPECT_EQ(TestTree::read(paths().graphics_ini), "fullscreen = 1\r\n");
            continue;
        }
        EXPECT_EQ(state->status_text, "Room code " + code +
                                          " saved: LOCAL PLAY ONLINE is set to Join. Start the "
                                          "game and open Local Play.");
        EXPECT_TRUE(state->status_ok);
        EXPECT_EQ(TestTree::read(paths().graphics_ini),
                  "fullscreen = 1\r\nonline_join = " + code + "\r\nonline_mode = join\r\n");
        EXPECT_EQ(value(12), code + "  -  press to paste another");
        EXPECT_EQ(value(11), "Join a friend's code");
    }
}

TEST_F(RoomCode, AnotherPasteReplacesTheCode) {
    paste("aaaaa-11111");
    paste("bbbbb-22222");
    EXPECT_EQ(TestTree::read(paths().graphics_ini),
              "online_join = BBBBB-22222\r\nonline_mode = join\r\n");
}

TEST_F(RoomCode, AFileThatCannotBeWrittenIsNotReportedAsSaved) {
    fs::create_directories(paths().graphics_ini);  // a folder where the file should be
    paste("abcde-12345");
    EXPECT_EQ(state->status_text,
              "Room code ABCDE-12345 could not be saved: graphics.ini is not a plain file.");
    EXPECT_FALSE(state->status_ok);
    EXPECT_EQ(value(12), "Copy a friend's code, then press");
}

TEST_F(RoomCode, AFileThatCannotBeReplacedKeepsItsOldBytes) {
    const std::string old_bytes = "online_join = OLDOL-11111\r\nonline_mode = host\r\n";
    TestTree::write(paths().graphics_ini, old_bytes);
    show(MenuPage::Settings);  // read before the file is held
    {
        test_support::FailingWrite failing(paths().graphics_ini);
        ASSERT_TRUE(failing.active());
        paste("abcde-12345");
    }
    EXPECT_EQ(state->status_text,
              test_support::FailingWrite::blocks_reading()
                  ? "Room code ABCDE-12345 could not be saved: graphics.ini cannot be read."
                  : "Room code ABCDE-12345 could not be saved: graphics.ini cannot be written.");
    EXPECT_FALSE(state->status_ok);
    EXPECT_EQ(TestTree::read(paths().graphics_ini), old_bytes);
    EXPECT_EQ(value(12), "OLDOL-11111  -  press to paste another");
}

TEST(RoomCodeText, StopsAtElevenCharacters) {
    EXPECT_EQ(room_code_from_text("abc"), "ABC");
    EXPECT_EQ(room_code_from_text("abcdef"), "ABCDE-F");
    EXPECT_EQ(room_code_from_text("a-b-c-d-e-f-g-h-i-j-k-l"), "ABCDE-FGHIJ");
}

}  // namespace
