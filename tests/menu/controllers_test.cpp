#include "menu/controllers.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "chooser_recorder.h"
#include "menu/menu_list.h"
#include "platform/fs.h"
#include "support/failing_write.h"
#include "support/odd_entries.h"

namespace {

namespace fs = std::filesystem;

// [SECTION] controllers.ini

// A controllers.ini as the game reads it: ; and # start comments, names are not case
// sensitive, and a key belongs to the section above it.
struct ReadBack {
    std::vector<std::string> sections;
    // Upper-cased section and key, and the value.
    std::map<std::string, std::map<std::string, std::string>> keys;
    std::vector<std::string> problems;  // lines the game could not take
};

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

ReadBack read_back(const std::string& text) {
    ReadBack r;
    std::string section;
    for (size_t at = 0, end; at < text.size(); at = end + 2) {
        end = text.find("\r\n", at);
        if (end == std::string::npos) {
            r.problems.push_back("no CR LF after the last line");
            break;
        }
        const std::string line = text.substr(at, end - at);
        if (line.find_first_of("\r\n") != std::string::npos) r.problems.push_back("bare line end");
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = upper(line.substr(1, line.size() - 2));
            r.sections.push_back(section);
            continue;
        }
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos || section.empty()) {
            r.problems.push_back(line);
            continue;
        }
        if (!r.keys[section].emplace(upper(line.substr(0, eq)), line.substr(eq + 3)).second)
            r.problems.push_back("twice: " + line);
    }
    return r;
}

// "ESC, BACKSPACE, B" by ", " into the keys of a binding, or a card's keys by " / ".
std::vector<std::string> split(const std::string& text, std::string_view by) {
    std::vector<std::string> parts;
    for (size_t at = 0; at <= text.size();) {
        size_t next = text.find(by, at);
        if (next == std::string::npos) next = text.size();
        parts.push_back(text.substr(at, next - at));
        at = next + by.size();
    }
    return parts;
}

// A key name the game takes: a letter or digit, a named key, NUM0..NUM9, F1..F12, 0x<code>.
bool is_key_name(const std::string& key) {
    static const std::set<std::string> named = {
        "LEFT",  "UP",   "RIGHT", "DOWN", "ENTER", "BACKSPACE", "SPACE", "TAB",    "ESC",
        "SHIFT", "CTRL", "ALT",   "=",    "-",     "NUM+",      "NUM-",  "PAGEUP", "PAGEDOWN"};
    auto digits = [](std::string_view d) {
        return !d.empty() &&
               std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (named.count(key)) return true;
    if (key.size() == 1) return std::isalnum(static_cast<unsigned char>(key[0])) != 0;
    if (key.starts_with("NUM")) return key.size() == 4 && digits(key.substr(3));
    if (key.starts_with("F") && digits(key.substr(1))) {
        const int n = std::stoi(key.substr(1));
        return n >= 1 && n <= 12;
    }
    return key.starts_with("0x") && key.size() > 2 &&
           std::all_of(key.begin() + 2, key.end(), [](char c) { return std::isxdigit(c) != 0; });
}

// The pad's inputs a keyboard drives: its buttons and the directions of both sticks.
std::set<std::string> pad_inputs() {
    std::set<std::string> inputs;
    std::istringstream buttons("A B X Y L R ZL ZR PLUS MINUS STICK_L STICK_R LEFT UP RIGHT DOWN");
    for (std::string b; buttons >> b;)
        inputs.insert(b);
    for (const char* stick : {"LSTICK_", "RSTICK_"})
        for (const char* direction : {"LEFT", "UP", "RIGHT", "DOWN"})
            inputs.insert(std::string(stick) + direction);
    return inputs;
}

class ControllersTemplate : public RecordedMenuTest {
  protected:
    // What EDIT CONTROLLERS.INI leaves for the player to open.
    std::string written() {
        activate(MenuPage::Controls, RowAction::EditControllersIni);
        EXPECT_EQ(edited(), std::vector<fs::path>{paths().controllers_ini});
        return TestTree::read(paths().controllers_ini);
    }
};

TEST_F(ControllersTemplate, IsWrittenAsTheGameReadsIt) {
    const std::string text = written();
    EXPECT_EQ(text, controllers_template());
    // Plain ASCII, so that every editor and the game's reader agree on it.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        ASSERT_TRUE((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n') << "at byte " << i;
    }
    ReadBack r = read_back(text);
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    EXPECT_EQ(r.sections, (std::vector<std::string>{"GENERAL", "PLAYERS", "KEYBOARD"}));
    // Eight player slots, each taken by the first free device.
    std::map<std::string, std::string> players;
    for (int n = 1; n <= 8; ++n)
        players["PLAYER" + std::to_string(n)] = "auto";
    EXPECT_EQ(r.keys["PLAYERS"], players);
}

// Every input of the pad has its keys (or none), each a key the game knows, at most three; no
// key does two things, and none the game keeps for itself.
TEST_F(ControllersTemplate, TheKeyboardDrivesEveryInputOfThePad) {
    ReadBack r = read_back(written());
    std::map<std::string, std::string> keyboard = r.keys["KEYBOARD"];
    EXPECT_EQ(keyboard["SCHEME"], "pc");
    keyboard.erase("SCHEME");
    keyboard.erase("PLAYER");
    std::set<std::string> inputs;
    for (const auto& [input, value] : keyboard)
        inputs.insert(input);
    EXPECT_EQ(inputs, pad_inputs());

    std::map<std::string, std::string> bound_to;
    for (const auto& [input, value] : keyboard) {
        SCOPED_TRACE(input + " = " + value);
        if (value == "none") continue;
        std::vector<std::string> keys = split(value, ", ");
        EXPECT_LE(keys.size(), 3u);
        for (const std::string& key : keys) {
            EXPECT_TRUE(is_key_name(key)) << key;
            for (const char* taken : {"TAB", "F1", "F11", "F12"})
                EXPECT_NE(key, taken);
            auto [at, fresh] = bound_to.emplace(key, input);
            EXPECT_TRUE(fresh) << key << " drives " << at->second << " too";
        }
    }
}

// The KEYBOARD card of the controls page tells the player the keys; the file binds them.
TEST_F(ControllersTemplate, BindsTheKeysTheKeyboardCardNames) {
    std::map<std::string, std::string> keyboard = read_back(written()).keys["KEYBOARD"];
    // The inputs each " / " part of a card line stands for; none: a key the game keeps.
    const std::vector<std::string> kept_by_game;
    const std::map<std::string, std::vector<std::vector<std::string>>> card_inputs = {
        {"A / confirm", {{"A"}, {"A"}}},
        {"B / back", {{"B"}, {"B"}, {"B"}}},
        {"X / menu", {{"X"}, {"X"}}},
        {"Y / residents", {{"Y"}, {"Y"}}},
        {"Left stick",
         {{"LSTICK_LEFT", "LSTICK_UP", "LSTICK_RIGHT", "LSTICK_DOWN"},
          {"LSTICK_LEFT", "LSTICK_UP", "LSTICK_RIGHT", "LSTICK_DOWN"}}},
        {"Camera", {{"RSTICK_LEFT", "RSTICK_UP", "RSTICK_RIGHT", "RSTICK_DOWN"}}},
        {"D-pad", {{"LEFT", "UP", "RIGHT", "DOWN"}}},
        {"L / R", {{"L"}, {"R"}}},
        {"ZL / ZR", {{"ZL"}, {"ZR"}}},
        {"+ / -", {{"PLUS"}, {"MINUS"}}},
        {"Fullscreen", {kept_by_game}},
        {"Settings", {kept_by_game}},
    };
    // The keys a card part names, as the file writes them.
    auto card_keys = [](std::string part) {
        if (part == "Arrows") return std::vector<std::string>{"LEFT", "UP", "RIGHT", "DOWN"};
        std::string prefix;
        if (part.starts_with("Number pad ")) {
            prefix = "NUM";
            part = part.substr(11);
        }
        std::vector<std::string> keys;
        std::istringstream words(part);
        for (std::string w; words >> w;)
            keys.push_back(prefix + upper(w));
        return keys;
    };
    for (const KeyLineText& line : keyboard_lines()) {
        SCOPED_TRACE(line.action);
        auto row = card_inputs.find(line.action);
        ASSERT_NE(row, card_inputs.end()) << "a card line this test does not know";
        const std::vector<std::string> parts = split(line.keys, " / ");
        ASSERT_EQ(parts.size(), row->second.size()) << line.keys;
        for (size_t p = 0; p < parts.size(); ++p) {
            const std::vector<std::string>& inputs = row->second[p];
            for (const std::string& key : card_keys(parts[p])) {
                SCOPED_TRACE(key);
                std::vector<std::string> driven;
                for (const auto& [input, value] : keyboard) {
                    std::vector<std::string> bound = split(value, ", ");
                    if (std::find(bound.begin(), bound.end(), key) != bound.end())
                        driven.push_back(input);
                }
                if (inputs.empty()) {
                    EXPECT_EQ(driven, std::vector<std::string>{});
                } else {
                    ASSERT_EQ(driven.size(), 1u) << testing::PrintToString(driven);
                    EXPECT_NE(std::find(inputs.begin(), inputs.end(), driven[0]), inputs.end())
                        << driven[0];
                }
            }
        }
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
