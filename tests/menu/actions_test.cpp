/*
 * Presses menu rows and goes back from pages, then checks the page, install phase, status text and
 * quit flag that result. The fixture's activate shows a page, focuses the row with the given
 * action and presses it through activate_row, while go_back and change_page are called directly.
 * Choosers, folder opens and the editor are replaced by the fixture's recorders. The state lives
 * through a whole test, so the table loops set what they depend on before each press.
 */
#include "menu/actions.h"

#include <gtest/gtest.h>

#include "chooser_recorder.h"

namespace {

class Actions : public RecordedMenuTest {};

TEST_F(Actions, PageChangeResetsTheListAndTheStatus) {
    // Each field gets a value other than the one it is reset to, so one that change_page forgets
    // shows up. For armed_row the reset value is -1, since 0 would mean the first row.
    show(MenuPage::Home);
    state->focused_row = 3;
    state->first_visible_row = 2;
    state->focus_glide = 2.5f;
    state->page_fade = 1;
    state->armed_row = 3;
    state->status_text = "Backup made.";
    change_page(*state, MenuPage::More);
    EXPECT_EQ(state->page, MenuPage::More);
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
        MenuPage page;
        InstallPhase phase;
        int backups;
        RowAction action;
        MenuPage goes_to;
    };
    using A = RowAction;
    using P = MenuPage;
    using I = InstallPhase;
    // Saves is tried with no backups and with two, and Install is left by Back from four phases.
    // Installing appears only among the rows that stay.
    const Row rows[] = {
        {P::Home, I::Idle, 0, A::OpenSettings, P::Settings},
        {P::Home, I::Idle, 0, A::OpenSaves, P::Saves},
        {P::Home, I::Idle, 0, A::OpenControls, P::Controls},
        {P::Home, I::Idle, 0, A::OpenMore, P::More},
        {P::Settings, I::Idle, 0, A::Back, P::Home},
        {P::Saves, I::Idle, 0, A::Back, P::Home},
        {P::Saves, I::Idle, 2, A::Back, P::Home},
        {P::Controls, I::Idle, 0, A::Back, P::Home},
        {P::More, I::Idle, 0, A::Back, P::Home},
        {P::AvatarTarget, I::Idle, 0, A::Back, P::Saves},
        {P::Install, I::PreparingRuntime, 0, A::Back, P::Home},
        {P::Install, I::FindingInputs, 0, A::Back, P::Home},
        {P::Install, I::Failed, 0, A::Back, P::Home},
        {P::Install, I::Idle, 0, A::Back, P::Home},
        // Rows that act without leaving their page.
        {P::Home, I::Idle, 0, A::Play, P::Home},
        {P::Home, I::Idle, 0, A::ChooseGameFolder, P::Home},
        {P::Settings, I::Idle, 0, A::PasteRoomCode, P::Settings},
        {P::Saves, I::Idle, 2, A::OpenSaveFolder, P::Saves},
        {P::Controls, I::Idle, 0, A::EditControllersIni, P::Controls},
        {P::Controls, I::Idle, 0, A::ShowsValue, P::Controls},
        {P::More, I::Idle, 0, A::ClearShaderCache, P::More},
        {P::AvatarTarget, I::Idle, 0, A::ReplaceResident, P::AvatarTarget},
        {P::Install, I::Installing, 0, A::StopInstall, P::Install},
        {P::Install, I::PreparingRuntime, 0, A::ShowsValue, P::Install},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "page " << row.page << " phase " << row.phase << " action " << row.action);
        state->install_phase = row.phase;
        // A count of 0 empties the list left by the table row before; 2 puts the same path in
        // twice.
        state->backups.assign(row.backups, tree.build / "saves" / "backup_x");
        state->residents = {{1, "Bixby"}, {2, "Rosa"}};
        state->armed_row = -1;  // as after the page change that reached the page
        activate(row.page, row.action);
        EXPECT_EQ(state->page, row.goes_to);
        EXPECT_FALSE(state->quit_requested);
        // Leaving the install page also ends its phase; a Failed or FindingInputs would otherwise
        // outlive the page.
        if (row.page == MenuPage::Install && row.goes_to == MenuPage::Home) {
            EXPECT_EQ(state->install_phase, InstallPhase::Idle);
        }
    }
}

TEST_F(Actions, QuitAndSettingsRows) {
    activate(MenuPage::Home, RowAction::Quit);
    EXPECT_TRUE(state->quit_requested);
    EXPECT_EQ(state->page, MenuPage::Home);

    show(MenuPage::Settings);
    // Item 9 tells this row from others with the same action, and the ASSERT ends the test before
    // a different row could be pressed.
    ASSERT_TRUE(focus(RowAction::StepSetting, 9));  // MOUSE CONTROLS: Off -> On
    activate_row(*state);
    EXPECT_EQ(state->page, MenuPage::Settings);
    EXPECT_EQ(value(9), "On");
    // The whole file is compared: stepping one setting writes that one line, ended by CR LF, and
    // no other setting.
    EXPECT_EQ(TestTree::read(paths().graphics_ini), "mouse = on\r\n");
}

TEST_F(Actions, GoBack) {
    struct Row {
        MenuPage page;
        InstallPhase phase;
        MenuPage goes_to;
        InstallPhase phase_after;
    };
    // Home has no page behind it, so going back there changes nothing. AvatarTarget leads to Saves
    // and not straight to Home.
    const Row rows[] = {
        {MenuPage::Home, InstallPhase::Idle, MenuPage::Home, InstallPhase::Idle},
        {MenuPage::Settings, InstallPhase::Idle, MenuPage::Home, InstallPhase::Idle},
        {MenuPage::AvatarTarget, InstallPhase::Idle, MenuPage::Saves, InstallPhase::Idle},
        {MenuPage::Install, InstallPhase::Installing, MenuPage::Install,
         InstallPhase::Installing},  // only STOP THE INSTALL ends it
        {MenuPage::Install, InstallPhase::FindingInputs, MenuPage::Home, InstallPhase::Idle},
        {MenuPage::Install, InstallPhase::InputsReady, MenuPage::Home, InstallPhase::Idle},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "page " << row.page << " phase " << row.phase);
        state->install_phase = row.phase;
        show(row.page);
        // Set after show, so that it is in place when go_back runs. A page change clears the
        // status, so "kept" survives just where the page stays: on Home and while Installing.
        state->status_text = "kept";
        go_back(*state);
        EXPECT_EQ(state->page, row.goes_to);
        EXPECT_EQ(state->install_phase, row.phase_after);
        EXPECT_EQ(state->status_text, row.goes_to == row.page ? "kept" : "");
    }
}

TEST_F(Actions, AnEmptyPageIgnoresActivateAndBackGoesHome) {
    // The page is made from a number, not a name. With no row to press, activate_row has to return
    // without reaching into the list, and go_back must still find its way to Home.
    show(static_cast<MenuPage>(7));
    activate_row(*state);
    go_back(*state);
    EXPECT_EQ(state->page, MenuPage::Home);
}

}  // namespace
