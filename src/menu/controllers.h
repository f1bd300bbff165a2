// The game's controllers.ini, written from a commented template the first time the user edits
// it, and the room code of local play online, pasted from the clipboard into graphics.ini.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct LauncherState;

// The template, every line ended by CR LF.
const std::string& controllers_template();

// Writes the template to `file` unless it is a regular file already (the user's edits are never
// touched). Its folder is made first. The template is written aside, flushed and then given the
// name, which it takes only when nothing holds it: a crash leaves no half template, and a file
// the user made meanwhile is kept. True when a regular file is there afterwards.
bool ensure_controllers_file(const std::filesystem::path& file);

// The letters and digits of `text` in upper case, a hyphen after the fifth, at most ten of them
// (XXXXX-XXXXX); everything else is skipped. Shorter when the text has fewer.
std::string room_code_from_text(std::string_view text);

// The clipboard's room code into graphics.ini (online_join, then online_mode = join), with the
// outcome in the status line; the rows are rebuilt.
void paste_room_code(LauncherState& state);
