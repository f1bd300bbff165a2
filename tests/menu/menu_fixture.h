// A launcher state on a temporary installation tree, with graphics.ini and launcher.ini loaded
// from it as at start-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/state.h"
#include "draw/font.h"
#include "draw/render_fixture.h"
#include "menu/pages.h"
#include "menu/row_facts.h"
#include "support/menu_rows.h"
#include "support/test_tree.h"

class MenuTest : public testing::Test {
  protected:
    void SetUp() override {
        state = std::make_unique<LauncherState>();
        state->graphics_ini.load(paths().graphics_ini);
        state->launcher_ini.load(paths().launcher_ini);
    }

    // Opens the page as a page change does: its facts read, its rows built.
    void show(MenuPage page) {
        state->page = page;
        read_row_facts(*state);
        rebuild_rows(*state);
    }
    // Index of the row with this action (and item, when given) on the current page, or -1.
    int32_t row_of(RowAction action, int32_t item = -1) const {
        return test_support::row_of(*state, action, item);
    }
    // Focuses the row with this action; a failure when the page has none.
    bool focus(RowAction action, int32_t item = -1) {
        int32_t row = row_of(action, item);
        EXPECT_GE(row, 0) << "no row with action " << action << " on page " << state->page;
        if (row < 0) return false;
        state->focused_row = row;
        return true;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const MenuRow& r : state->rows)
            out.push_back(r.label);
        return out;
    }
    const std::string& value(size_t row) const { return state->rows.at(row).value; }

    // Draws into the canvas (the renderer's target) with the test font.
    void draw_into(SoftwareCanvas& canvas) {
        ASSERT_TRUE(canvas.ok());
        ASSERT_TRUE(load_font(state->font, {test_file("font.ttf")}));
        state->renderer = state->draw_renderer = canvas.renderer();
    }

    // The work folder's two game files: the build is present.
    void make_build() {
        TestTree::write(tree.work / "vorrin_native.exe", "exe");
        TestTree::write(tree.work / "vorrin_game.dll", "dll");
        state->row_facts.build_present = true;  // as refresh_state finds it
    }

    TestTree tree;
    std::unique_ptr<LauncherState> state;
};
