// The game's process: started outside any job, its console output going to a log file, and
// watched by polling.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {

// The game's program names, "vorrin_play.exe" and "vorrin_native.exe". The test switch
// LAUNCHER_TEST_GAME_PROGRAMS (names separated by commas) replaces them, so that a test sees the
// stand-in game it started and no copy that runs elsewhere on the machine.
std::vector<std::string> game_program_names();

// True when a process of one of those names runs anywhere on the machine (ignoring case): this
// launcher's game or any other copy. False also when the processes cannot be listed.
bool game_running_anywhere();

struct GameStart {
    std::filesystem::path program;    // application name
    std::wstring command_line;        // the whole command line, program first (Windows form)
    std::filesystem::path main_file;  // the one argument (POSIX spawns argv directly)
    std::filesystem::path work_dir;
    std::filesystem::path log_file;  // created empty; output and errors go there
};

// Starts the game. False when it cannot be started, with the system's error code in
// last_failure(); a log that cannot be created is not an error (the game then runs without one).
bool start_game_process(const GameStart& start, ProcessRecord& record);

// When the process has ended: its exit code (0 when it cannot be read), with the record's
// handles closed and zeroed. nullopt while it runs.
std::optional<uint32_t> poll_game_exit(ProcessRecord& record);

}  // namespace platform
