// The launcher's scoped enums in test messages, by number.
#pragma once

#include <ostream>
#include <type_traits>

#include "install/install_phase.h"
#include "menu/dialogs.h"
#include "menu/pages.h"

template <class E>
concept LauncherEnum = std::is_same_v<E, MenuPage> || std::is_same_v<E, InstallPhase> ||
    std::is_same_v<E, ChooserKind> || std::is_same_v<E, RowAction>;

template <LauncherEnum E>
std::ostream& operator<<(std::ostream& out, E value) {
    return out << static_cast<int>(value);
}
