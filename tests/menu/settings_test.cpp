/*
 * Pins what the settings page shows for an ini file, what one step writes back, and how a chosen
 * game folder reaches launcher.ini. Most tests are tables: a row's bytes go to disk, the page
 * reads them, a step or a chooser's answer is applied, and the shown text, the status line and the
 * whole file are compared. One `state` serves a table's rows in turn, so the loops reset what an
 * earlier row could leave in it. Settings are named by their index in settings_table(), which is
 * also their row on the page, so reordering that table breaks these rows.
 */
#include "menu/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <set>

#include "base/chooser_kind.h"
#include "base/ini.h"
#include "base/paths.h"
#include "menu/actions.h"
#include "menu/chooser_answers.h"
#include "menu/refresh.h"
#include "menu/status_block.h"
#include "menu_fixture.h"
#include "platform/text.h"
#include "support/failing_write.h"
#include "support/odd_entries.h"

namespace {

namespace fs = std::filesystem;

// The lines go straight into an IniFile, so neither disk nor page takes part. The rows fix three
// rules: a value is matched without regard to case, the size is built from two keys in either
// order, and a value that is no listed choice is shown as it stands. A listed size has spaces,
// "1920 x 1080"; an unlisted one has none, and a missing height counts as 720, so width 1366 alone
// gives "1366x720".
TEST(SettingsTable, DisplayTextOfTheFileValue) {
    struct Row {
        std::vector<std::string> lines;
        // Index into settings_table(): 0 is the window mode, 1 the size (width and height
        // together), 2 the resolution scale, 6 the volume, 7 the language and 11 the online mode.
        size_t entry;
        const char* want;
    };
    const Row rows[] = {
        {{}, 0, "Window"},
        {{"window = FULLSCREEN"}, 0, "Fullscreen"},
        {{"width = 1920", "height = 1080"}, 1, "1920 x 1080"},
        {{"width = 1366"}, 1, "1366x720"},
        {{"width = 1366", "height = 768"}, 1, "1366x768"},
        {{"height = 900", "width = 1600"}, 1, "1600 x 900"},
        {{"resolution_scale = 0.6667"}, 2, "720p"},
        {{"resolution_scale = 2"}, 2, "2"},
        {{"volume = 0"}, 6, "0 %"},
        {{"language = zh-hant"}, 7, "Chinese (Traditional)"},
        {{"online_mode ="}, 11, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.lines));
        IniFile ini;
        ini.lines = row.lines;
        EXPECT_EQ(setting_display_text(ini, settings_table()[row.entry]), row.want);
    }
}

class AdjustSetting : public MenuTest {
  protected:
    // Worked out once, after the MenuTest base is constructed and before SetUp runs, so a path
    // that changed later would not be seen here.
    fs::path file = paths().graphics_ini;
    // Shows the page first, which reads the file again, then steps the row: +1 is right, -1 is
    // left. The result is the row's text after the step, so a step that could not be saved gives
    // back the old text. `at` throws for a row the page does not have.
    std::string adjust(size_t row, int direction) {
        show(MenuPage::Settings);
        state->focused_row = static_cast<int32_t>(row);
        adjust_setting(*state, direction);
        return state->rows.at(row).value;
    }
};

// Right on any settings row goes through values that all differ and comes back to the first;
// a missing key shows its default as a choice's text, never as a raw value.
TEST_F(AdjustSetting, EveryRowCyclesThroughItsChoices) {
    // The loop indexes the table up to kSettingCount, so a disagreement has to stop the test
    // before it starts.
    ASSERT_EQ(settings_table().size(), kSettingCount);
    for (size_t row = 0; row < kSettingCount; ++row) {
        const SettingDef& setting = settings_table()[row];
        SCOPED_TRACE(setting.label);
        // Empty but present: a missing file would leave the lines of the row before in the state,
        // and this row has to start from its default.
        TestTree::write(file, "");
        show(MenuPage::Settings);
        const std::string first = value(row);
        EXPECT_EQ(first, setting_display_text(IniFile{}, setting));
        // The default has to be one of the choices. A step from an unknown value goes to the first
        // choice, so a turn that began outside the choices would never come back to where it
        // began.
        EXPECT_GE(setting_choice_index(setting, setting.default_value), 0);
        std::set<std::string> seen = {first};
        std::string now = first;
        std::string last = first;
        // The bound ends a row that never comes round; the check after the loop then fails. For
        // the window mode the texts are Window, Borderless, Fullscreen: the third step gives
        // Window again and breaks, with `last` still holding Fullscreen, the value before that
        // step.
        for (int steps = 0; steps < 30; ++steps) {
            last = now;
            now = adjust(row, +1);
            if (now == first) break;
            EXPECT_TRUE(seen.insert(now).second) << now << " shown twice";
        }
        EXPECT_EQ(now, first);
        // A row stuck on one value would come back at its first step and pass the other checks, so
        // two different values are asked for.
        EXPECT_GE(seen.size(), 2u);
        // Left from the first value wraps to the last.
        EXPECT_EQ(adjust(row, -1), last);
    }
}

// Each row takes one step from its own bytes and compares the whole file. Lines are written back
// with CR LF whatever they had, and keys and comments keep their order: with height 1440 above
// width 2560, the step to 3840 x 2160 changes both lines where they stand. A size that is not
// listed, such as 1366 by 768, goes to the first choice like other unknown values.
TEST_F(AdjustSetting, StepsWrapAndWrite) {
    struct Row {
        const char* file;
        size_t entry;
        int direction;
        const char* shown;
        const char* written;
    };
    const Row rows[] = {
        {"volume = 100\n", 6, +1, "System", "volume = auto\r\n"},
        {"volume = auto\n", 6, -1, "100 %", "volume = 100\r\n"},
        {"volume = 50\n", 6, -1, "40 %", "volume = 40\r\n"},
        {"", 0, +1, "Borderless", "window = borderless\r\n"},
        {"", 0, -1, "Fullscreen", "window = fullscreen\r\n"},
        {"window = Borderless\n", 0, +1, "Fullscreen", "window = fullscreen\r\n"},
        // A value the table does not know goes to the first choice in either direction.
        {"window = tiny\n", 0, -1, "Window", "window = windowed\r\n"},
        {"width = 1366\nheight = 768\n", 1, +1, "1280 x 720", "width = 1280\r\nheight = 720\r\n"},
        {"; sizes\nheight = 1440\nwidth = 2560\n", 1, +1, "3840 x 2160",
         "; sizes\r\nheight = 2160\r\nwidth = 3840\r\n"},
        {"", 1, -1, "3840 x 2160", "width = 3840\r\nheight = 2160\r\n"},
        {"online_mode = join\n", 11, +1, "Off", "online_mode = off\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.file << " entry " << row.entry << " by " << row.direction);
        fs::remove(file);
        state->graphics_ini.lines.clear();  // a missing file would keep the last row's lines
        // With an empty text the file stays missing, and the step has to create it with just the
        // keys it sets.
        if (*row.file) TestTree::write(file, row.file);
        EXPECT_EQ(adjust(row.entry, row.direction), row.shown);
        EXPECT_EQ(TestTree::read(file), row.written);
        EXPECT_TRUE(state->status_text.empty());
    }
}

// Calls adjust_setting directly, since the fixture's `adjust` would show the settings page first.
// The bytes end in a bare LF, and a write would turn that into CR LF, so even writing the same
// value back would be noticed.
TEST_F(AdjustSetting, OnlySettingsRowsOfTheSettingsPage) {
    TestTree::write(file, "menu = on\n");
    state->page = MenuPage::Home;
    // Row 8 is a setting on the settings page, so here it is only the page that keeps the step
    // out. Row 12 below is the opposite case: the right page, but a row past the last setting,
    // which is entry 11.
    state->focused_row = 8;
    adjust_setting(*state, 1);
    state->page = MenuPage::Settings;
    state->focused_row = 12;  // ROOM CODE TO JOIN
    adjust_setting(*state, 1);
    EXPECT_EQ(TestTree::read(file), "menu = on\n");
}

TEST_F(AdjustSetting, AFailedWriteIsReportedAndTheOldValueStays) {
    TestTree::write(file, "vsync = clock\n");
    // The file is replaced by a folder after it was loaded.
    fs::remove(file);
    fs::create_directories(file);
    // "Automatic" is the text from before the step: the same step gives "Follow the display" at
    // the end of the test, once the file can be written.
    EXPECT_EQ(adjust(5, +1), "Automatic");
    EXPECT_EQ(state->status_text, "graphics.ini is not a plain file: the change is not saved.");
    EXPECT_FALSE(state->status_ok);

    // Now the folder itself is gone and a plain file has its name, so the step already fails at
    // making the folder and has a message of its own for that.
    fs::remove_all(tree.build / "config");
    TestTree::write(tree.build / "config", "a file where the folder goes");
    adjust(5, +1);
    EXPECT_EQ(state->status_text, "Could not create the config folder: the change is not saved.");
    EXPECT_FALSE(state->status_ok);

    // Once writing works again the warning goes.
    fs::remove(tree.build / "config");
    EXPECT_EQ(adjust(5, +1), "Follow the display");
    EXPECT_TRUE(state->status_text.empty());
    EXPECT_TRUE(state->status_ok);
}

// A step whose file cannot be replaced (a full disk; the file held by another program) says so
// and leaves the old file whole: the setting still shows, and the game still reads, the old
// value and every other line.
TEST_F(AdjustSetting, AStepThatCannotBeWrittenKeepsTheOldFileWhole) {
    struct Row {
        size_t row;
        const char* old_value;  // shown before and after
    };
    // A step of one key, a step of two keys, and a line with a comment after its value. In the
    // two-key row a write that stopped halfway could leave a new width beside the old height,
    // which the compare of all the bytes would catch.
    const Row rows[] = {{0, "Fullscreen"}, {1, "1920 x 1080"}, {6, "40 %"}};
    const std::string old_bytes =
        "[display]\r\nwindow = fullscreen\r\nwidth = 1920\r\nheight = 1080\r\n"
        "volume = 40 ; quiet\r\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        TestTree::write(file, old_bytes);
        show(MenuPage::Settings);  // read before the file is held
        {
            // The hold ends with this block, before the file is read back below. Where it blocks
            // reading as well, `adjust` cannot read the file when it shows the page, and the old
            // value comes from what the show above had loaded.
            test_support::FailingWrite failing(file);
            ASSERT_TRUE(failing.active());
            EXPECT_EQ(adjust(row.row, +1), row.old_value);
        }
        // Where the hold blocks reading too, the step is already refused at the read, so the
        // message speaks of reading and not of writing.
        EXPECT_EQ(state->status_text,
                  test_support::FailingWrite::blocks_reading()
                      ? "graphics.ini cannot be read: the change is not saved."
                      : "Could not write graphics.ini: the change is not saved.");
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(TestTree::read(file), old_bytes);
    }
}

// [SECTION] Files edited by hand

// UTF-16 bytes of the text, with the mark unless told otherwise.
std::string utf16(std::u16string_view text, bool big_endian, bool mark = true) {
    std::string out;
    if (mark) out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    // Each 16-bit unit becomes two bytes: 'w' (0x0077) is 77 00 in little endian and 00 77 in big
    // endian. A character beyond 16 bits is already a surrogate pair in the text, so it comes out
    // as two units, four bytes, without special care.
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        out.push_back(big_endian ? hi : lo);
        out.push_back(big_endian ? lo : hi);
    }
    return out;
}

// What make_entry puts on disk for a row. Unreadable is written like Bytes; the test takes reading
// away only around its own use of the file, because it has to read the bytes back afterwards.
enum class Make {
    Bytes,
    ReadOnly,
    Unreadable,
    LinkToDevice,
    Fifo,
    Folder,
    LinkToFile,
    LinkToNothing
};

struct HandEdited {
    const char* name;
    Make make;
    std::string bytes;  // the file; for LinkToFile the file the link names
};

// Puts the row's entry at `file` (a link's file at `synced`); `odd` holds an entry that is no
// plain file for the row's life. Nullopt when made, else why not.
std::optional<std::string> make_entry(const HandEdited& row, const fs::path& file,
                                      const fs::path& synced,
                                      std::optional<test_support::OddEntryHere>& odd) {
    using test_support::OddEntry;
    switch (row.make) {
        case Make::Bytes:
        case Make::ReadOnly:
        case Make::Unreadable:
            TestTree::write(file, row.bytes);
            // The mode is set outright, so it does not depend on the umask. Owner read and write
            // with group read is neither of the usual modes for a new file, 0644 or 0600, so a
            // rewrite that lost the mode would show.
            fs::permissions(file,
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            // Made read-only last, since the file has to be written first. This replaces the mode
            // set just above.
            if (row.make == Make::ReadOnly) {
                fs::permissions(
                    file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            }
            return std::nullopt;
        case Make::Folder:
            // Something inside lets the test see that the folder was neither emptied nor replaced
            // by a new one.
            fs::create_directories(file / "inside");
            return std::nullopt;
        case Make::LinkToDevice:
            odd.emplace(OddEntry::LinkToDevice, file);
            break;
        case Make::Fifo:
            odd.emplace(OddEntry::Fifo, file);
            break;
        case Make::LinkToFile:
            // The real file gets an owner-only mode, different from that of the plain rows, so the
            // test can tell that a step through the link keeps the mode of the file it names.
            TestTree::write(synced, row.bytes);
            fs::permissions(synced, fs::perms::owner_read | fs::perms::owner_write);
            odd.emplace(OddEntry::LinkToFile, file, synced);
            break;
        case Make::LinkToNothing:
            odd.emplace(OddEntry::LinkToNothing, file);
            break;
    }
    // Only the cases that break out of the switch come here, and each of them has filled `odd`. A
    // new kind has to fill it or return by itself, or this would dereference an empty optional.
    return odd->why_not();
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(platform::path_to_utf8(entry.path().filename()));
    // directory_iterator gives the names in no promised order, and the callers compare whole
    // vectors.
    std::sort(names.begin(), names.end());
    return names;
}

// What the page shows before and after one step of DISPLAY, and what the file holds then.
struct Seen {
    std::string shown;
    std::string page_line;
    std::string shown_after;
    // The status text after the step. The test also holds it to status_ok: the text is empty
    // exactly when the status is good.
    std::string step_line;
    std::optional<std::string> after;  // nullopt: no regular file there, left as it was
};

// Each reason opens two messages: left_alone makes the page's line from it before the step,
// not_saved the status line after it.
constexpr const char* kNotAFile = "graphics.ini is not a plain file";
constexpr const char* kNotText = "graphics.ini is not text the launcher can read";
constexpr const char* kTooLarge = "graphics.ini is too large to read (over 1 MiB or 10000 lines)";

std::string left_alone(std::string_view why) {
    return std::string(why) + ", so the launcher leaves it as it is.";
}
std::string not_saved(std::string_view why) {
    return std::string(why) + ": the change is not saved.";
}

// Players' graphics.ini files as editors and file managers leave them, and one step of DISPLAY
// on each: every line and comment survives in the encoding it came in, and a file that cannot
// be read, is too large or is not a file is said so on the page and never written over.
TEST_F(AdjustSetting, HandEditedFilesKeepEverySetting) {
    // The padding alone is as long as the limit, so the 20 bytes of the setting's line take the
    // file over it.
    const std::string big = "window = fullscreen\n" + std::string(kIniMaxFileBytes, ';');
    std::string many = "window = fullscreen\n";
    std::string many_after = "window = windowed\r\n";
    // Counts from 1 because the setting's line is the first one. That makes exactly kIniMaxLines
    // lines, which are still read; the row that adds one more "\n" is over the limit.
    for (size_t i = 1; i < kIniMaxLines; ++i) {
        many.append("\n");
        many_after.append("\r\n");
    }
    // Exactly at the limit, this is kept as an unknown value: it is shown whole, and the step goes
    // to the first choice, Window. With one more 'x' it is dropped, so the page shows the default,
    // Window, and the step goes on to Borderless.
    const std::string long_value(kIniMaxValueBytes, 'x');
    struct Row {
        HandEdited file;
        Seen want;
    };
    // A refused file shows the default before and after the step even where it says fullscreen,
    // and its wanted bytes are the ones it began with. An accepted file keeps its mark and
    // encoding, and its line ends become CR LF. Strings with zero bytes are given a length, as a
    // bare literal would end at the first zero. The UTF-32 mark begins with the same two bytes as
    // the UTF-16 little-endian one, so that row checks that the two are told apart.
    const Row rows[] = {
        {{"CR alone ends a line", Make::Bytes,
          "; my settings\rwindow = fullscreen\rvolume = 50\rlanguage = de\r"},
         {"Fullscreen", "", "Window", "",
          "; my settings\r\nwindow = windowed\r\nvolume = 50\r\nlanguage = de\r\n"}},
        {{"CR, LF and CR LF mixed, the last line without an end", Make::Bytes,
          "window = borderless\rvsync = off\n\nvolume = 50\r\nlanguage = de"},
         {"Borderless", "", "Fullscreen", "",
          "window = fullscreen\r\nvsync = off\r\n\r\nvolume = 50\r\nlanguage = de\r\n"}},
        {{"UTF-8 with its mark, CR alone", Make::Bytes,
          "\xEF\xBB\xBFwindow = fullscreen\r; \xC3\xA9\r"},
         {"Fullscreen", "", "Window", "", "\xEF\xBB\xBFwindow = windowed\r\n; \xC3\xA9\r\n"}},
        {{"UTF-16 LE with its mark (Notepad's Unicode)", Make::Bytes,
          utf16(u"; R\u00e9glages\r\nwindow = borderless\r\nlanguage = fr\r\n", false)},
         {"Borderless", "", "Fullscreen", "",
          utf16(u"; R\u00e9glages\r\nwindow = fullscreen\r\nlanguage = fr\r\n", false)}},
        {{"UTF-16 BE with its mark, CR alone, a character beyond 16 bits", Make::Bytes,
          utf16(u"; \U0001F3AE pad\rwindow = windowed\r", true)},
         {"Window", "", "Borderless", "",
          utf16(u"; \U0001F3AE pad\r\nwindow = borderless\r\n", true)}},
        {{"UTF-16 LE without the key: the new line is UTF-16 too", Make::Bytes,
          utf16(u"volume = 50", false)},
         {"Window", "", "Borderless", "", utf16(u"volume = 50\r\nwindow = borderless\r\n", false)}},
        {{"UTF-16 with a lone surrogate", Make::Bytes,
          utf16(u"window = fullscreen\r\n", false) + std::string("\x00\xD8", 2)},
         {"Window", left_alone(kNotText), "Window", not_saved(kNotText),
          utf16(u"window = fullscreen\r\n", false) + std::string("\x00\xD8", 2)}},
        {{"UTF-16 of an odd length", Make::Bytes, utf16(u"window = fullscreen", true) + "\n"},
         {"Window", left_alone(kNotText), "Window", not_saved(kNotText),
          utf16(u"window = fullscreen", true) + "\n"}},
        {{"UTF-16 without its mark", Make::Bytes,
          utf16(u"window = fullscreen\r\nvolume = 50\r\n", false, false)},
         {"Window", left_alone(kNotText), "Window", not_saved(kNotText),
          utf16(u"window = fullscreen\r\nvolume = 50\r\n", false, false)}},
        {{"UTF-32 with its mark", Make::Bytes, std::string("\xFF\xFE\0\0w\0\0\0", 8)},
         {"Window", left_alone(kNotText), "Window", not_saved(kNotText),
          std::string("\xFF\xFE\0\0w\0\0\0", 8)}},
        {{"read-only, CR alone", Make::ReadOnly, "window = fullscreen\rvolume = 50\r"},
         {"Fullscreen", "", "Window", "", "window = windowed\r\nvolume = 50\r\n"}},
        {{"a file that cannot be read", Make::Unreadable, "window = fullscreen\r\nvolume = 50\r\n"},
         {"Window", left_alone("graphics.ini cannot be read"), "Window",
          not_saved("graphics.ini cannot be read"), "window = fullscreen\r\nvolume = 50\r\n"}},
        {{"a link to /dev/zero", Make::LinkToDevice, ""},
         {"Window", left_alone(kNotAFile), "Window", not_saved(kNotAFile), std::nullopt}},
        {{"a FIFO", Make::Fifo, ""},
         {"Window", left_alone(kNotAFile), "Window", not_saved(kNotAFile), std::nullopt}},
        {{"a folder", Make::Folder, ""},
         {"Window", left_alone(kNotAFile), "Window", not_saved(kNotAFile), std::nullopt}},
        {{"a link to nothing", Make::LinkToNothing, ""},
         {"Window", left_alone(kNotAFile), "Window", not_saved(kNotAFile), std::nullopt}},
        {{"a link to a file elsewhere (a synced file)", Make::LinkToFile,
          "; synced\rwindow = fullscreen\r"},
         {"Fullscreen", "", "Window", "", "; synced\r\nwindow = windowed\r\n"}},
        {{"over 1 MiB", Make::Bytes, big},
         {"Window", left_alone(kTooLarge), "Window", not_saved(kTooLarge), big}},
        {{"over 10000 lines", Make::Bytes, many + "\n"},
         {"Window", left_alone(kTooLarge), "Window", not_saved(kTooLarge), many + "\n"}},
        {{"10000 lines", Make::Bytes, many}, {"Fullscreen", "", "Window", "", many_after}},
        {{"a value over 4096 bytes", Make::Bytes, "window = " + long_value + "x\rvolume = 50\r"},
         {"Window",
          "The value of window in graphics.ini is longer than 4096 bytes: the page shows its "
          "default.",
          "Borderless", "", "window = borderless\r\nvolume = 50\r\n"}},
        {{"a value of 4096 bytes", Make::Bytes, "window = " + long_value + "\n"},
         {long_value, "", "Window", "", "window = windowed\r\n"}},
    };
    const fs::path config = file.parent_path();
    const fs::path synced = tree.root / "synced" / "graphics.ini";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.name);
        // Both folders go whole, because the row before may have left a folder, a link or a FIFO
        // under the file's name, and the check of names below needs them to start empty.
        test_support::remove_folder(config);
        test_support::remove_folder(synced.parent_path());
        fs::create_directories(config);
        std::optional<test_support::OddEntryHere> odd;
        // An entry that cannot be made on this machine is printed and its row passed over, so the
        // test does not fail for it.
        if (std::optional<std::string> why = make_entry(row.file, file, synced, odd)) {
            std::cout << "row not made here: " << row.file.name << ": " << *why << "\n";
            continue;
        }
        // Read fresh, as at start: nothing carried over from the row before.
        state->graphics_ini = IniFile();
        state->graphics_ini.path = file;
        state->status_text.clear();
        state->status_ok = true;
        Seen seen;
        {
            // Reading is blocked only for this block, which covers both the showing and the step.
            // It has to end before the checks, which read the bytes and, outside Windows, expect
            // the mode that make_entry set.
            std::optional<test_support::UnreadableFile> unreadable;
            if (row.file.make == Make::Unreadable) {
                unreadable.emplace(file);
                ASSERT_TRUE(unreadable->active());
            }
            show(MenuPage::Settings);
            seen.shown = value(0);
            // Taken before the step, because the step's own message would otherwise take over the
            // headline.
            seen.page_line = status_block_content(*state, 0).headline;
            seen.shown_after = adjust(0, +1);
            seen.step_line = state->status_text;
        }
        // A step through a link has to change the file the link names, so the bytes and the mode
        // are looked up there; that the link is still a link is checked on `file` further down.
        const fs::path holder = row.file.make == Make::LinkToFile ? synced : file;
        // is_regular_file follows links, so a device, a FIFO, a folder or a link to nothing leaves
        // `after` empty. Reading them here could block on the FIFO or never end on /dev/zero.
        if (fs::is_regular_file(holder)) seen.after = TestTree::read(holder);
        EXPECT_EQ(seen.shown, row.want.shown);
        EXPECT_EQ(seen.page_line, row.want.page_line);
        EXPECT_EQ(seen.shown_after, row.want.shown_after);
        EXPECT_EQ(seen.step_line, row.want.step_line);
        EXPECT_EQ(seen.step_line.empty(), state->status_ok);
        // Compared by itself, since the compare of bytes below is skipped when either side is
        // missing.
        EXPECT_EQ(seen.after.has_value(), row.want.after.has_value());
        if (seen.after && row.want.after) {
            // Not EXPECT_EQ, which would print both files whole on a failure, and one of them is
            // over 1 MiB.
            EXPECT_TRUE(*seen.after == *row.want.after)
                << testing::PrintToString(seen.after->substr(0, 200));
        }
        // Nothing is left beside the file, and what was there stays what it was.
        EXPECT_EQ(names_in(config), std::vector<std::string>{"graphics.ini"});
        if (row.file.make == Make::LinkToFile) {
            EXPECT_EQ(names_in(synced.parent_path()), std::vector<std::string>{"graphics.ini"});
        }
        // fs::status follows links, so for a link to a file this is the mode of that file. The
        // switches below look at it only for kinds that make_entry gave a mode.
        const fs::perms perms = fs::status(holder).permissions();
        switch (row.file.make) {
            case Make::ReadOnly:
                // This part of the mode exists on Windows too, as the read-only attribute, so it
                // is checked everywhere; the exact modes are compared only in the block below.
                EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none);
                break;
            case Make::Folder:
                EXPECT_TRUE(fs::is_directory(file / "inside"));
                break;
            default:
                break;
        }
#ifndef _WIN32
        // symlink_status does not follow links: a link that a step had replaced with a plain file
        // would show up here as regular.
        const fs::file_type type = fs::symlink_status(file).type();
        switch (row.file.make) {
            case Make::Bytes:
            case Make::Unreadable:
                EXPECT_EQ(type, fs::file_type::regular);
                EXPECT_EQ(perms,
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
                break;
            case Make::ReadOnly:
                EXPECT_EQ(perms,
                          fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                break;
            case Make::LinkToFile:
                EXPECT_EQ(type, fs::file_type::symlink);
                EXPECT_EQ(perms, fs::perms::owner_read | fs::perms::owner_write);
                break;
            case Make::LinkToDevice:
            case Make::LinkToNothing:
                EXPECT_EQ(type, fs::file_type::symlink);
                break;
            case Make::Fifo:
                EXPECT_EQ(type, fs::file_type::fifo);
                break;
            case Make::Folder:
                break;
        }
#endif
    }
}

// MinGW's GCC 12 at -O3 takes the strings of this table's rows for uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// launcher.ini edited by hand or grown huge, and a game folder chosen on the home page: the
// page says what is wrong with the file, the choice is saved in the file's own encoding or said
// not to be (it still holds until the launcher closes), and a file the launcher could not read
// keeps its bytes.
TEST_F(AdjustSetting, GameFolderChosenOverAHandEditedLauncherIni) {
    make_build();
    // Holds both exefs and romfs, the two folders that the refusal text below asks for, so
    // choosing it is accepted.
    const fs::path usable = tree.root / "dump";
    TestTree::write(usable / "exefs" / "main.elf", "ELF");
    fs::create_directories(usable / "romfs");
    const std::string chosen = platform::path_to_utf8(usable);
    std::u16string chosen16(chosen.begin(), chosen.end());  // the tree's path is ASCII
    // One line that breaks both limits, of the file and of a value. The row expects the message
    // about the file, so its size has to be judged first.
    const std::string huge = "game = " + std::string(2 * kIniMaxFileBytes, 'd') + "\n";
    const std::string too_long = std::string(kIniMaxValueBytes + 1, 'd');
    const std::string big_line = "launcher.ini is too large to read (over 1 MiB or 10000 lines)";
    const std::string sep(1, kPathSeparator);
    const std::string not_vorrin =
        "That folder is not Vorrin (exefs" + sep + " and romfs" + sep + ").";
    struct Row {
        HandEdited file;
        std::string answer;       // the chooser's answer; empty: the usable folder
        std::string setting;      // the game folder read from the file
        std::string home_line;    // the home page's headline then
        std::string answer_line;  // the status line after the answer
        std::optional<std::string> after;
    };
    // In the "CR alone" row, D:\Old is read as the setting, the headline says it is not the game,
    // and the accepted answer changes only the game line, with the comment above it kept. A value
    // over the limit is read as no setting at all, not as a shortened path. An answer over the
    // limit is refused without a write: that row's file keeps its bare LF.
    const std::vector<Row> rows = {
        {{"over 1 MiB", Make::Bytes, huge},
         "",
         "",
         left_alone(big_line),
         big_line + ": the game folder is not saved.",
         huge},
        {{"a value over 4096 bytes", Make::Bytes, "; mine\rgame = " + too_long + "\r"},
         "",
         "",
         "The game folder in launcher.ini is longer than 4096 bytes: it is not used.",
         "",
         "; mine\r\ngame = " + chosen + "\r\n"},
        {{"UTF-16 LE with its mark", Make::Bytes,
          utf16(u"; Notepad\r\ngame = D:\\Jeux\\Vorrin \u00e9t\u00e9\r\n", false)},
         "",
         "D:\\Jeux\\Vorrin \xC3\xA9t\xC3\xA9",
         not_vorrin,
         "",
         utf16(u"; Notepad\r\ngame = " + chosen16 + u"\r\n", false)},
        {{"CR alone", Make::Bytes, "; mine\rgame = D:\\Old\r"},
         "",
         "D:\\Old",
         not_vorrin,
         "",
         "; mine\r\ngame = " + chosen + "\r\n"},
        {{"a chosen name over 4096 bytes", Make::Bytes, "game = D:\\Old\n"},
         "D:\\" + too_long,
         "D:\\Old",
         not_vorrin,
         "That folder's name is longer than launcher.ini holds (4096 bytes).",
         "game = D:\\Old\n"},
        {{"a file that cannot be read", Make::Unreadable, "game = D:\\Old\r\n"},
         "",
         "",
         left_alone("launcher.ini cannot be read"),
         "launcher.ini cannot be read: the game folder is not saved.",
         "game = D:\\Old\r\n"},
        {{"a link to /dev/zero", Make::LinkToDevice, ""},
         "",
         "",
         left_alone("launcher.ini is not a plain file"),
         "launcher.ini is not a plain file: the game folder is not saved.",
         std::nullopt},
    };
    // Hides the fixture's `file`, which is graphics.ini; this test works on launcher.ini
    // throughout.
    const fs::path file = paths().launcher_ini;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.name);
        test_support::remove_folder(file.parent_path());
        fs::create_directories(file.parent_path());
        std::optional<test_support::OddEntryHere> odd;
        // No row here is a LinkToFile, the one kind that uses the second path, so it is left
        // empty.
        if (std::optional<std::string> why = make_entry(row.file, file, {}, odd)) {
            std::cout << "row not made here: " << row.file.name << ": " << *why << "\n";
            continue;
        }
        state->launcher_ini = IniFile();
        // A choice that the row before could not save must not count as this row's game folder.
        state->unsaved_game_folder.clear();
        state->status_text.clear();
        state->status_ok = true;
        std::string setting;
        std::string home_line;
        {
            // The block covers the load and the answer, so the save meets the unreadable file as
            // well. It ends before the bytes are read back.
            std::optional<test_support::UnreadableFile> unreadable;
            if (row.file.make == Make::Unreadable) {
                unreadable.emplace(file);
                ASSERT_TRUE(unreadable->active());
            }
            // The refresh and the setting work from the lines loaded here, so the load comes
            // first.
            state->launcher_ini.load(file);
            state->page = MenuPage::Home;
            refresh_state(*state);
            setting = game_folder_setting(*state);
            home_line = status_block_content(*state, 0).headline;
            {
                // Puts the answer in place as a chooser would, under the mutex that goes with
                // these fields. The lock ends with its block, so take_dialog_answer is free to
                // lock the same mutex; a std::mutex cannot be locked twice by one thread.
                std::lock_guard<std::mutex> lock(state->dialog_mutex);
                state->folder_dialog_kind = ChooserKind::GameFolder;
                state->dialog_result = row.answer.empty() ? chosen : row.answer;
                state->dialog_answered = true;
            }
            take_dialog_answer(*state);
        }
        EXPECT_EQ(setting, row.setting);
        EXPECT_EQ(home_line, row.home_line);
        EXPECT_EQ(state->status_text, row.answer_line);
        // Nothing of a file that was not read is kept in memory.
        size_t kept = 0;
        for (const std::string& line : state->launcher_ini.lines)
            kept += line.size();
        // Twice 4096 bytes leaves room for a short comment and one game line, while the huge row's
        // line of about 2 MiB would go far over it.
        EXPECT_LE(kept, 2 * kIniMaxValueBytes);
        // The row with an answer of its own is the one whose answer is refused, so no new folder
        // holds there.
        if (row.answer.empty()) {
            // Saved or not, the choice holds until the launcher closes.
            EXPECT_EQ(state->game_folder, usable);
            // A choice that could not be saved keeps its warning as the headline; one that was
            // saved leaves the status empty, and the page says the game is ready.
            EXPECT_EQ(status_block_content(*state, 0).headline,
                      row.answer_line.empty() ? "Game ready." : row.answer_line);
        }
        std::optional<std::string> after;
        if (fs::is_regular_file(file)) after = TestTree::read(file);
        EXPECT_EQ(after.has_value(), row.after.has_value());
        if (after && row.after) {
            EXPECT_TRUE(*after == *row.after) << testing::PrintToString(after->substr(0, 200));
        }
        // Checks both ways: no temporary file is left beside launcher.ini, and an entry that was
        // refused, such as the link to a device, is still there under its name.
        EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"launcher.ini"});
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace
