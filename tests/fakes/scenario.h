// The plain scenario files that tell the stand-in programs what to do: one command per line,
// the command's name, one space, its text. Lines starting with '#' and blank lines are skipped.
//
//   out TEXT         TEXT and a line feed on standard output
//   crlf TEXT        TEXT, carriage return and line feed
//   raw TEXT         TEXT with \n \r \t \0 \\ \xHH unescaped, nothing added
//   err TEXT         TEXT and a line feed on standard error
//   args             each argument after the script on its own line, as "arg TEXT"
//   cwd              "cwd " and the current folder
//   env NAME         "env NAME=VALUE", or "env NAME unset"
//   pid              "pid " and this process's id
//   sleep MS         pause
//   wait-file PATH   pause until PATH exists (at most a minute, then exit 3)
//   file PATH TEXT   create PATH (relative to the current folder, parents made) holding TEXT
//                    (escapes as for raw)
//   copy PATH FROM   create PATH (as for file) holding a copy of the file FROM (the rest of the
//                    line, spaces allowed)
//   remove PATH      delete a file
//   spawn MS         start this program again sleeping MS milliseconds, print "spawned PID"
//   burst BYTES LEN  BYTES bytes of output in lines of LEN bytes (line feed included)
//   bigline BYTES    BYTES bytes 'x' without a line feed
//   exit CODE        end now with CODE (decimal, or hexadecimal after 0x)
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fakes {

// A command a program adds of its own: return true when it took the line.
using ExtraCommand = std::function<bool(std::string_view name, std::string_view text)>;

// Runs the scenario's lines; returns the exit code ("exit", else 0). script_args are what
// "args" prints.
int run_scenario(const std::string& scenario, const std::vector<std::string>& script_args,
                 const ExtraCommand& extra = {});

std::string unescape(std::string_view text);
long parse_code(std::string_view text);
void out(std::string_view bytes);
void err(std::string_view bytes);
// Appends a line to a file (made when missing).
void append_line(const std::filesystem::path& file, const std::string& line);
void sleep_ms(long ms);

}  // namespace fakes
