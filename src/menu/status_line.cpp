/*
 * Sets the status line's text and its flag, together or one alone; the close warning is its two
 * parts joined by a space, set as not ok.
 */
#include "menu/status_line.h"

#include "base/state.h"

void set_status(LauncherState& state, std::string_view text, bool ok) {
    state.status_text = text;
    state.status_ok = ok;
}

void set_status_parts(LauncherState& state, const std::optional<std::string>& text,
                      std::optional<bool> ok) {
    if (text) state.status_text = *text;
    if (ok) state.status_ok = *ok;
}

void clear_status(LauncherState& state) {
    state.status_text.clear();
}

void set_close_warning_status(LauncherState& state) {
    set_status(state, std::string(kCloseWarningHead) + " " + std::string(kCloseWarningTail), false);
}
