// What the menu shows about the installation, read again from the disk and the gamepads.
#pragma once

struct LauncherState;

// Reads again the game folder, the save size and date, the backups, the shader-pair count and
// the gamepad name, then the facts the rows show (read_row_facts), and brings the rows up to
// date with them. Changes no file.
void refresh_state(LauncherState& state);
