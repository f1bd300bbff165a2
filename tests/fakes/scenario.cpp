#include "scenario.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/child_process.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"

namespace fakes {

void out(std::string_view bytes) {
    platform::write_standard_output(bytes);
}
void err(std::string_view bytes) {
    platform::write_standard_error(bytes);
}

void sleep_ms(long ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Copies the text byte by byte and replaces the backslash escapes. A lone backslash at the very
// end is kept as it is, and a backslash before a character with no meaning of its own yields that
// character, which is how a doubled backslash becomes one.
std::string unescape(std::string_view text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            bytes.push_back(c);
            continue;
        }
        char e = text[++i];
        switch (e) {
            case 'n':
                bytes.push_back('\n');
                break;
            case 'r':
                bytes.push_back('\r');
                break;
            case 't':
                bytes.push_back('\t');
                break;
            case '0':
                bytes.push_back('\0');
                break;
            case 'x':
                // Both digits must be there: in "\x41" i stands on the x at 1, and 1 + 2 < 4
                // holds, so one byte 0x41 is added. In "\x4" the test fails, the escape adds
                // nothing and the 4 follows as plain text.
                if (i + 2 < text.size()) {
                    std::string hex(text.substr(i + 1, 2));
                    bytes.push_back(static_cast<char>(std::strtol(hex.c_str(), nullptr, 16)));
                    i += 2;
                }
                break;
            default:
                bytes.push_back(e);
                break;
        }
    }
    return bytes;
}

// Base 0 lets the prefix choose the base: "0x10" is 16, "16" is 16, and a leading 0 alone means
// octal. Text that is no number gives 0. The unsigned parse matters where long has 32 bits: a code
// such as 0xC0000005 keeps its bits, while strtol would clamp it to 0x7FFFFFFF.
long parse_code(std::string_view text) {
    std::string t(text);
    return static_cast<long>(std::strtoul(t.c_str(), nullptr, 0));
}

// Binary mode keeps the line end a single line feed on Windows too. The temporary stream is closed
// at the end of the statement, so the line is written out before the program goes on.
void append_line(const std::filesystem::path& file, const std::string& line) {
    std::ofstream(file, std::ios::binary | std::ios::app) << line << "\n";
}

namespace {

// Every line is the same, so one block of whole lines is made once and written again and again:
// the writer is never what slows a burst down.
void write_pattern(size_t bytes, size_t line_length, bool feeds) {
    std::string line;
    if (feeds) {
        // The line feed counts as part of the length, so a length of 4 gives "abc" and a line
        // feed.
        for (size_t c = 0; c + 1 < line_length; ++c)
            line.push_back(static_cast<char>('a' + c % 26));
        line.push_back('\n');
    } else {
        line.assign(line_length, 'x');
    }
    std::string block;
    // Needs a line that is not empty, or the block would never grow and this loop would not end.
    while (block.size() < 65536)
        block += line;
    while (bytes > 0) {
        // The last write is cut to what is left, so the total is exact even when it ends inside a
        // line: 10 bytes in lines of 4 come out as "abc", "abc" and "ab", the last without a line
        // feed.
        size_t n = bytes < block.size() ? bytes : block.size();
        out(std::string_view(block).substr(0, n));
        bytes -= n;
    }
}

}  // namespace

int run_scenario(const std::string& scenario, const std::vector<std::string>& script_args,
                 const ExtraCommand& extra) {
    std::istringstream in(scenario);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Only the first space separates, so further spaces belong to the text. Without a space
        // the whole line is the name and the text is empty.
        size_t space = line.find(' ');
        std::string name = line.substr(0, space);
        std::string text = space == std::string::npos ? std::string() : line.substr(space + 1);

        if (name == "out") {
            out(text + "\n");
        } else if (name == "crlf") {
            out(text + "\r\n");
        } else if (name == "raw") {
            out(unescape(text));
        } else if (name == "err") {
            err(text + "\n");
        } else if (name == "args") {
            for (const auto& a : script_args)
                out("arg " + a + "\n");
        } else if (name == "cwd") {
            std::error_code ec;
            out("cwd " + platform::path_to_utf8(std::filesystem::current_path(ec)) + "\n");
        } else if (name == "env") {
            auto value = platform::get_env(text);
            out("env " + text + (value ? "=" + *value : std::string(" unset")) + "\n");
        } else if (name == "pid") {
            out("pid " + std::to_string(platform::current_process_id()) + "\n");
        } else if (name == "sleep") {
            sleep_ms(parse_code(text));
        } else if (name == "wait-file") {
            auto path = platform::utf8_to_path(text);
            // The steady clock keeps the one-minute limit true even when the system time is
            // changed meanwhile.
            auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!platform::exists(path)) {
                if (std::chrono::steady_clock::now() > until) {
                    err("wait-file: " + text + " did not appear\n");
                    return 3;
                }
                sleep_ms(5);
            }
        } else if (name == "file") {
            // The path ends at the first space, so it cannot hold one itself. An existing file is
            // replaced.
            size_t cut = text.find(' ');
            auto path = platform::utf8_to_path(text.substr(0, cut));
            std::string content = cut == std::string::npos ? "" : unescape(text.substr(cut + 1));
            if (path.has_parent_path()) platform::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << content;
        } else if (name == "copy") {
            // The target comes first because it ends at the first space; the source takes the rest
            // and may therefore hold spaces.
            size_t cut = text.find(' ');
            auto path = platform::utf8_to_path(text.substr(0, cut));
            auto from =
                platform::utf8_to_path(cut == std::string::npos ? "" : text.substr(cut + 1));
            if (path.has_parent_path()) platform::create_directories(path.parent_path());
            std::error_code ec;
            std::filesystem::copy_file(from, path,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                err("copy: " + text + ": " + ec.message() + "\n");
                return 2;
            }
        } else if (name == "remove") {
            // The error code is taken and ignored, so removing a file that is not there does not
            // stop the scenario.
            std::error_code ec;
            std::filesystem::remove(platform::utf8_to_path(text), ec);
        } else if (name == "spawn") {
            std::wstring command = quote_argument(platform::own_executable_path()) +
                                   L" --fake-sleep " + platform::utf8_to_wide(text);
            uint32_t child = 0;
            platform::start_detached(command, {}, child);
            out("spawned " + std::to_string(child) + "\n");
        } else if (name == "hold") {
            // A process that leaves the group (setsid) and keeps the output pipe open for the
            // given time, as a daemon an installer starts would. Windows' job allows no
            // breakaway, so there nothing can leave it.
#ifdef _WIN32
            err("hold: not on Windows\n");
            return 2;
#else
            std::string self = platform::path_to_utf8(platform::own_executable_path());
            pid_t holder = fork();
            if (holder == 0) {
                setsid();
                execl(self.c_str(), self.c_str(), "--fake-sleep", text.c_str(),
                      static_cast<char*>(nullptr));
                // Reached only when execl fails. _exit skips the exit handlers and stream buffers
                // copied from the parent, which would otherwise run or be flushed twice.
                _exit(127);
            }
            out("held " + std::to_string(holder) + "\n");
#endif
        } else if (name == "daemon" || name == "daemon-group") {
            // A daemon as an installer may start one: two forks and setsid (or setpgid), so it
            // is in no group or session of ours and its parent is gone. It sleeps for the time
            // given; its pid is printed.
#ifdef _WIN32
            err(name + ": not on Windows\n");
            return 2;
#else
            std::string self = platform::path_to_utf8(platform::own_executable_path());
            // The middle process has its own copy of the memory, so the daemon's pid can come back
            // only through this pipe.
            int told[2];
            if (pipe(told) != 0) return 2;
            pid_t middle = fork();
            if (middle == 0) {
                // This must come before the second fork, because the daemon inherits the session
                // and group of the middle process. setpgid changes the group alone and leaves the
                // session as it was.
                if (name == "daemon") {
                    setsid();
                } else {
                    setpgid(0, 0);
                }
                pid_t daemon = fork();
                if (daemon == 0) {
                    execl(self.c_str(), self.c_str(), "--fake-sleep", text.c_str(),
                          static_cast<char*>(nullptr));
                    _exit(127);
                }
                (void)!write(told[1], &daemon, sizeof daemon);
                _exit(0);
            }
            close(told[1]);
            pid_t daemon = 0;
            (void)!read(told[0], &daemon, sizeof daemon);
            close(told[0]);
            int status = 0;
            // Collects the middle process, so by the time the pid is printed the daemon's parent
            // has ended and no zombie remains.
            waitpid(middle, &status, 0);
            out("daemon " + std::to_string(daemon) + "\n");
#endif
        } else if (name == "burst" || name == "bigline") {
            std::istringstream numbers(text);
            size_t bytes = 0;
            size_t length = 0;
            numbers >> bytes >> length;
            // "bigline" normally names no length, which leaves 0 here; raising it to 1 gives
            // write_pattern the line it needs to fill its block.
            write_pattern(bytes, length < 1 ? 1 : length, name == "burst");
        } else if (name == "exit") {
            // Lines after this one are not run.
            return static_cast<int>(parse_code(text));
        } else if (!extra || !extra(name, text)) {
            // The program's own commands are asked last, so they cannot replace a built-in one. An
            // unknown name ends the run with 2, so a misspelt command does not pass unnoticed.
            err("unknown scenario command: " + name + "\n");
            return 2;
        }
    }
    return 0;
}

}  // namespace fakes
