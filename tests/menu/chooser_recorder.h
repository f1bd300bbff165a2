// Recorders in place of what cannot run in a test: SDL's choosers, the shell's opens and the
// text editor. A fixture that drives rows through these and through dialog_callback.
#pragma once

#include <SDL3/SDL.h>

#include <string>
#include <thread>
#include <vector>

#include "menu/actions.h"
#include "menu/chooser_answers.h"
#include "menu/dialogs.h"
#include "menu_fixture.h"
#include "platform/text.h"

class RecordedMenuTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        shown().clear();
        opened().clear();
        edited().clear();
        set_chooser_shower([](LauncherState&, const ChooserRequest& r) { shown().push_back(r); });
        saved_openers = shell_openers();
        shell_openers() = {[](const std::filesystem::path& p) {
                               opened().push_back(p);
                               return true;
                           },
                           [](const std::filesystem::path& p) {
                               edited().push_back(p);
                               return true;
                           }};
    }
    void TearDown() override {
        set_chooser_shower(nullptr);
        shell_openers() = saved_openers;
    }

    // Shows the page and activates its row with this action (and item, when given).
    void activate(MenuPage page, RowAction action, int32_t item = -1) {
        show(page);
        if (focus(action, item)) activate_row(*state);
    }
    // The chooser answers as SDL does, from another thread; then the frame loop takes it. A
    // cancel is an empty list, an error no list at all.
    void answer(const char* path) { answer_list(std::vector<const char*>{path, nullptr}.data()); }
    void cancel() { answer_list(std::vector<const char*>{nullptr}.data()); }
    void fail() { answer_list(nullptr); }
    void answer_list(const char* const* list) {
        std::thread([&] {
            dialog_callback(state.get(), list, -1);
            SDL_CleanupTLS();  // the error SDL keeps for this thread, as SDL's own threads do
        }).join();
        take_dialog_answer(*state);
    }

    static std::vector<ChooserRequest>& shown() {
        static std::vector<ChooserRequest> v;
        return v;
    }
    static std::vector<std::filesystem::path>& opened() {
        static std::vector<std::filesystem::path> v;
        return v;
    }
    static std::vector<std::filesystem::path>& edited() {
        static std::vector<std::filesystem::path> v;
        return v;
    }

    ShellOpeners saved_openers{};
};
