// A started installer child: its pipe, reader thread, line list and job object. The reader
// thread appends complete output lines under lines_mutex and writes the raw bytes to the install
// log; the frame loop takes the lines once per frame and notices the end with ended().
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Stops any previous child, then starts the command line (whole, program first, quoted) in
    // the port folder, inside a kill-on-close job, its output appended to log_path. True when
    // the program started. A log that cannot be opened only means no log. Throws
    // std::system_error when the reader thread cannot be created.
    bool start(const std::wstring& command_line, const std::filesystem::path& log_path);
    // The complete lines gathered since the last call, oldest first, line ends removed.
    std::vector<std::string> take_lines();
    bool running() const { return process != 0; }
    // No child, or the child has ended: time for finish().
    bool ended() const;
    // Waits for the reader to hand over the last of the output, reads the exit code and closes
    // everything (the job's end kills what is left in it).
    uint32_t finish();
    // Ends the child and all it started at once and drops its unread lines.
    void stop();
    uint32_t process_id() const { return pid; }

  private:
    // Complete lines not yet taken, oldest first: their bytes one after another, and where each
    // ends. The reader appends into these without a heap block per line (one per line, made on
    // one thread and freed on another, halved its rate); take_lines makes the strings.
    struct LineList {
        std::string bytes;
        std::vector<size_t> ends;
    };

    void append_line(std::string_view line);
    static void read_output(ChildProcess* owner, intptr_t pipe, std::FILE* log);

    uintptr_t job = 0;
    uintptr_t process = 0;
    std::thread reader;
    std::mutex lines_mutex;
    LineList lines;
    // The list swapped in by take_lines; it keeps its capacity from one frame to the next.
    LineList spare;
    uint32_t pid = 0;
};

// The path between double quotes, in the form the Windows rules read back as that one path: a
// trailing backslash is doubled so that the closing quote is not taken as escaped. An empty path
// gives "".
std::wstring quote_argument(const std::filesystem::path& path);

// Runs a short tool to its end with the launcher's own standard handles; its exit code, or -1
// when it could not be started.
int run_and_wait(const std::wstring& command_line, const std::filesystem::path& working_folder);
