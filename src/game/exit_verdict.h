// The one plain line that explains how a game run ended, from its exit code and log tail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Only the last 1 MiB of a run's log is judged.
inline constexpr size_t kLogTailBytes = 1048576;

// The last kLogTailBytes bytes of the file; empty when it cannot be read.
std::string read_log_tail(const std::filesystem::path& log);

// The module named after the last "HOST EXCEPTION": the text between the next "(" and " + ",
// on the same line.
std::string crashed_module(std::string_view tail);

std::string classify_exit_text(std::string_view tail, uint32_t exit_code);

// Reads the run's log (the game's log of that run); no other effect.
std::string classify_exit(const std::filesystem::path& game_log, uint32_t exit_code);
