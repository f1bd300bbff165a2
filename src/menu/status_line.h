// The status line (LauncherState::status_text with status_ok): the one place that writes it, so
// that its text and whether it reads as good never drift apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct LauncherState;

// The warning a first close gives while an install runs, in the two parts the status block
// shows it in: what happens as the headline, and the rest, ending in what to do, on the
// subline. Whole, as a headline, it is wider than a 16:9 window holds.
inline constexpr std::string_view kCloseWarningHead = "Closing stops the install";
inline constexpr std::string_view kCloseWarningTail =
    "(it goes on where it was when you press PLAY again). Close again to stop.";

// The line and whether it reports something that went well.
void set_status(LauncherState& state, std::string_view text, bool ok);
// Either part alone, or both; none leaves that part as it was.
void set_status_parts(LauncherState& state, const std::optional<std::string>& text,
                      std::optional<bool> ok);
// No line. status_ok stays as it was: the line the stopped install leaves keeps it.
void clear_status(LauncherState& state);
// The close warning as the line; the status block draws it in its two parts from
// close_requested, never from this text.
void set_close_warning_status(LauncherState& state);
