// A launcher state on a temporary installation tree, with graphics.ini and launcher.ini loaded
// from it as at start-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "menu/pages.h"
#include "shell/state.h"
#include "test_tree.h"

class MenuTest : public testing::Test {
  protected:
    void SetUp() override {
        state = std::make_unique<LauncherState>();
        state->graphics_ini.load(paths().graphics_ini);
        state->launcher_ini.load(paths().launcher_ini);
    }

    void show(uint32_t page) {
        state->page = page;
        rebuild_rows(*state);
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const MenuRow& r : state->rows)
            out.push_back(r.label);
        return out;
    }
    const std::string& value(size_t row) const { return state->rows.at(row).value; }

    // The work folder's two game files: the build is present.
    void make_build() {
        TestTree::write(tree.work / "vorrin_native.exe", "exe");
        TestTree::write(tree.work / "vorrin_game.dll", "dll");
    }

    TestTree tree;
    std::unique_ptr<LauncherState> state;
};
