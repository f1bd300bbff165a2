// Starting the built game, and the check whether a game runs anywhere on this PC.
#pragma once

// True when any process on the machine is "vorrin_play.exe" or "vorrin_native.exe" (ignoring
// case), this launcher's game or any other copy.
bool is_game_process_running();
