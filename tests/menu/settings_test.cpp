#include "menu/settings.h"

#include <gtest/gtest.h>

#include "menu/actions.h"
#include "menu/ini.h"
#include "menu_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(SettingsTable, Shape) {
    const auto& table = settings_table();
    ASSERT_EQ(table.size(), kSettingCount);
    const size_t counts[] = {3, 5, 6, 2, 3, 4, 12, 14, 2, 2, 2, 4};
    for (size_t i = 0; i < kSettingCount; ++i) {
        SCOPED_TRACE(table[i].label);
        EXPECT_EQ(table[i].choices.size(), counts[i]);
        // The default is a choice of its own entry, so a missing key shows a display text.
        EXPECT_GE(setting_choice_index(table[i], table[i].default_value), 0);
    }
    EXPECT_EQ(table[6].choices[0].display_text, "System");
    EXPECT_EQ(table[6].choices[11].ini_value, "100");
    EXPECT_EQ(table[6].choices[11].display_text, "100 %");
}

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

}  // namespace
