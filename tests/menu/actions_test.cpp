#include "menu/actions.h"

#include <gtest/gtest.h>

#include "chooser_recorder.h"

namespace {

class Actions : public RecordedMenuTest {
  protected:
    void activate(uint32_t page, int32_t row) {
        show(page);
        state->focused_row = row;
        activate_row(*state);
    }
};

TEST_F(Actions, PageChangeResetsTheListAndTheStatus) {
    show(kHomePage);
    state->focused_row = 3;
    state->first_visible_row = 2;
    state->focus_glide = 2.5f;
    state->page_fade = 1;
    state->armed_row = 3;
    state->status_text = "Backup made.";
    change_page(*state, kMorePage);
    EXPECT_EQ(state->page, kMorePage);
    EXPECT_EQ(state->focused_row, 0);
    EXPECT_EQ(state->first_visible_row, 0);
    EXPECT_EQ(state->focus_glide, 0);
    EXPECT_EQ(state->page_fade, 0);
    EXPECT_EQ(state->armed_row, -1);
    EXPECT_EQ(state->status_text, "");
    EXPECT_EQ(labels().front(), "OPEN LOGS FOLDER");
}

TEST_F(Actions, RowsThatChangeThePage) {
    struct Row {
        uint32_t page;
        int32_t phase;
        int backups;
        int32_t row;
        uint32_t goes_to;
    };
    const Row rows[] = {
        {kHomePage, Idle, 0, 2, kSettingsPage},
        {kHomePage, Idle, 0, 3, kSavesPage},
        {kHomePage, Idle, 0, 4, kControlsPage},
        {kHomePage, Idle, 0, 5, kMorePage},
        {kSettingsPage, Idle, 0, 13, kHomePage},
        {kSavesPage, Idle, 0, 5, kHomePage},
        {kSavesPage, Idle, 2, 7, kHomePage},
        {kControlsPage, Idle, 0, 2, kHomePage},
        {kMorePage, Idle, 0, 4, kHomePage},
        {kAvatarTargetPage, Idle, 0, 2, kSavesPage},
        {kInstallPage, PreparingRuntime, 0, 1, kHomePage},
        {kInstallPage, FindingInputs, 0, 1, kHomePage},
        {kInstallPage, Failed, 0, 2, kHomePage},
        {kInstallPage, Idle, 0, 5, kHomePage},
        // Rows that act without leaving their page.
        {kHomePage, Idle, 0, 0, kHomePage},
        {kHomePage, Idle, 0, 1, kHomePage},
        {kSettingsPage, Idle, 0, 12, kSettingsPage},
        {kSavesPage, Idle, 2, 5, kSavesPage},
        {kControlsPage, Idle, 0, 1, kControlsPage},
        {kMorePage, Idle, 0, 2, kMorePage},
        {kAvatarTargetPage, Idle, 0, 0, kAvatarTargetPage},
        {kInstallPage, Installing, 0, 0, kInstallPage},
        {kInstallPage, PreparingRuntime, 0, 0, kInstallPage},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "page " << row.page << " phase " << row.phase << " row " << row.row);
        state->install_phase = row.phase;
        state->backups.assign(row.backups, tree.build / "saves" / "backup_x");
        state->residents = {{1, "Bixby"}, {2, "Rosa"}};
        state->armed_row = -1;  // as after the page change that reached the page
        activate(row.page, row.row);
        EXPECT_EQ(state->page, row.goes_to);
        EXPECT_FALSE(state->quit_requested);
        if (row.page == kInstallPage && row.goes_to == kHomePage) {
            EXPECT_EQ(state->install_phase, Idle);
        }
    }
}

TEST_F(Actions, QuitAndSettingsRows) {
    activate(kHomePage, 6);
    EXPECT_TRUE(state->quit_requested);
    EXPECT_EQ(state->page, kHomePage);

    activate(kSettingsPage, 9);  // MOUSE CONTROLS: Off -> On
    EXPECT_EQ(state->page, kSettingsPage);
    EXPECT_EQ(value(9), "On");
    EXPECT_EQ(TestTree::read(paths().graphics_ini), "mouse = on\r\n");
}

TEST_F(Actions, GoBack) {
    struct Row {
        uint32_t page;
        int32_t phase;
        uint32_t goes_to;
        int32_t phase_after;
    };
    const Row rows[] = {
        {kHomePage, Idle, kHomePage, Idle},
        {kSettingsPage, Idle, kHomePage, Idle},
        {kAvatarTargetPage, Idle, kSavesPage, Idle},
        {kInstallPage, Installing, kInstallPage, Installing},  // only STOP THE INSTALL ends it
        {kInstallPage, FindingInputs, kHomePage, Idle},
        {kInstallPage, InputsReady, kHomePage, Idle},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "page " << row.page << " phase " << row.phase);
        state->install_phase = row.phase;
        show(row.page);
        state->status_text = "kept";
        go_back(*state);
        EXPECT_EQ(state->page, row.goes_to);
        EXPECT_EQ(state->install_phase, row.phase_after);
        EXPECT_EQ(state->status_text, row.goes_to == row.page ? "kept" : "");
    }
}

TEST_F(Actions, AnEmptyPageIgnoresActivateAndBackGoesHome) {
    show(7);
    activate_row(*state);
    go_back(*state);
    EXPECT_EQ(state->page, kHomePage);
}

}  // namespace
