#include "menu/settings.h"

#include <gtest/gtest.h>

#include <set>

#include "menu/actions.h"
#include "menu/ini.h"
#include "menu_fixture.h"
#include "support/failing_write.h"

namespace {

namespace fs = std::filesystem;

TEST(SettingsTable, DisplayTextOfTheFileValue) {
    struct Row {
        std::vector<std::string> lines;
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
    fs::path file = paths().graphics_ini;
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
    ASSERT_EQ(settings_table().size(), kSettingCount);
    for (size_t row = 0; row < kSettingCount; ++row) {
        const SettingDef& setting = settings_table()[row];
        SCOPED_TRACE(setting.label);
        TestTree::write(file, "");
        show(MenuPage::Settings);
        const std::string first = value(row);
        EXPECT_EQ(first, setting_display_text(IniFile{}, setting));
        EXPECT_GE(setting_choice_index(setting, setting.default_value), 0);
        std::set<std::string> seen = {first};
        std::string now = first;
        std::string last = first;
        for (int steps = 0; steps < 30; ++steps) {
            last = now;
            now = adjust(row, +1);
            if (now == first) break;
            EXPECT_TRUE(seen.insert(now).second) << now << " shown twice";
        }
        EXPECT_EQ(now, first);
        EXPECT_GE(seen.size(), 2u);
        // Left from the first value wraps to the last.
        EXPECT_EQ(adjust(row, -1), last);
    }
}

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
        if (*row.file) TestTree::write(file, row.file);
        EXPECT_EQ(adjust(row.entry, row.direction), row.shown);
        EXPECT_EQ(TestTree::read(file), row.written);
        EXPECT_TRUE(state->status_text.empty());
    }
}

TEST_F(AdjustSetting, OnlySettingsRowsOfTheSettingsPage) {
    TestTree::write(file, "menu = on\n");
    state->page = MenuPage::Home;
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
    EXPECT_EQ(adjust(5, +1), "Automatic");
    EXPECT_EQ(state->status_text, "Could not write graphics.ini: the change is not saved.");
    EXPECT_FALSE(state->status_ok);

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
    const Row rows[] = {{0, "Fullscreen"}, {1, "1920 x 1080"}, {6, "40 %"}};
    const std::string old_bytes =
        "[display]\r\nwindow = fullscreen\r\nwidth = 1920\r\nheight = 1080\r\n"
        "volume = 40 ; quiet\r\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        TestTree::write(file, old_bytes);
        show(MenuPage::Settings);  // read before the file is held
        {
            test_support::FailingWrite failing(file);
            ASSERT_TRUE(failing.active());
            EXPECT_EQ(adjust(row.row, +1), row.old_value);
        }
        EXPECT_EQ(state->status_text, "Could not write graphics.ini: the change is not saved.");
        EXPECT_FALSE(state->status_ok);
        EXPECT_EQ(TestTree::read(file), old_bytes);
    }
}

}  // namespace
