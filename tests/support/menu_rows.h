// The launcher's scoped enums in test messages, by number, and a row found by its action.
#pragma once

#include <ostream>
#include <type_traits>

#include "base/install_phase.h"
#include "base/state.h"
#include "menu/dialogs.h"
#include "menu/pages.h"

template <class E>
concept LauncherEnum = std::is_same_v<E, MenuPage> || std::is_same_v<E, InstallPhase> ||
    std::is_same_v<E, ChooserKind> || std::is_same_v<E, RowAction>;

template <LauncherEnum E>
std::ostream& operator<<(std::ostream& out, E value) {
    return out << static_cast<int>(value);
}

namespace test_support {

// Index of the row with this action (and item, when given) on the current page, or -1.
inline int32_t row_of(const LauncherState& state, RowAction action, int32_t item = -1) {
    for (size_t i = 0; i < state.rows.size(); ++i) {
        const MenuRow& r = state.rows[i];
        if (r.action == action && (item < 0 || r.item == item)) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace test_support
