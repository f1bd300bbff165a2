// What an operation of the installer, the game or the saves left for the menu to show: the
// status line, the page, whether facts on disk changed. Plain data: the operations return it,
// and the menu applies it (menu/outcome.h), so nothing below the menu calls into it.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/chooser_kind.h"
#include "base/menu_page.h"
#include "base/menu_row.h"

struct [[nodiscard]] Outcome {
    // Opened first: the focus, the scroll, the armed row and the line start again.
    std::optional<MenuPage> page;
    // Files the menu shows may have changed: they are read again (refresh_state).
    bool refresh = false;
    // The residents of the save changed too: the avatar target list is read again.
    bool relist_residents = false;
    // The status line, set after the page; none leaves the line as it is.
    std::optional<std::string> line;
    // Whether the line reports something that went well; none leaves status_ok as it was.
    std::optional<bool> ok;
    // Once the rows are built again, the focus goes to the first row with this action.
    std::optional<RowAction> focus;
    // A chooser to open last, with its default location (UTF-8).
    std::optional<ChooserKind> chooser;
    std::string chooser_location;

    // A line and whether it went well.
    static Outcome said(std::string text, bool good) {
        Outcome o;
        o.line = std::move(text);
        o.ok = good;
        return o;
    }
    // The same, after which the facts on disk are read again.
    static Outcome said_and_refreshed(std::string text, bool good) {
        Outcome o = said(std::move(text), good);
        o.refresh = true;
        return o;
    }
    static Outcome opened(MenuPage to) {
        Outcome o;
        o.page = to;
        return o;
    }

    // This outcome followed by `next`, as if both had been applied in turn: a page change drops
    // the line before it (status_ok stays, as a page change leaves it).
    Outcome& then(Outcome next) {
        if (next.page) {
            page = next.page;
            line.reset();
            focus.reset();
        }
        refresh = refresh || next.refresh;
        relist_residents = relist_residents || next.relist_residents;
        if (next.line) line = std::move(next.line);
        if (next.ok) ok = next.ok;
        if (next.focus) focus = next.focus;
        if (next.chooser) {
            chooser = next.chooser;
            chooser_location = std::move(next.chooser_location);
        }
        return *this;
    }
};
