// Processes the launcher starts and watches.
//
// A command line is one wide string on every platform, program first, built with the Windows
// quoting rules. On POSIX it is split back into argv with those same rules, so a quoted path
// means the same thing on both builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct GameStart;

// Handles and ids of a started process (the game). On Windows the handles are HANDLE values;
// on POSIX the process handle is the pid. A zero process handle means not running. Move-only:
// the handles that start_game_process put here are closed when the record goes or is replaced
// (the game runs on).
class ProcessRecord {
  public:
    ProcessRecord() = default;
    ProcessRecord(ProcessRecord&& other) noexcept;
    ProcessRecord& operator=(ProcessRecord&& other) noexcept;
    ~ProcessRecord();

    // A record that names a process someone else owns (a test's stand-in for a running game):
    // nothing is closed when it goes.
    static ProcessRecord not_owning(uintptr_t process, uint32_t process_id = 0) {
        return ProcessRecord(process, 0, process_id, 0, false);
    }

    bool running() const { return process_ != 0; }
    uintptr_t process_handle() const { return process_; }
    uint32_t process_id() const { return process_id_; }
    uint32_t thread_id() const { return thread_id_; }

  private:
    friend bool start_game_process(const GameStart& start, ProcessRecord& record);
    ProcessRecord(uintptr_t process, uintptr_t thread, uint32_t process_id, uint32_t thread_id,
                  bool owns_handles)
        : process_(process),
          thread_(thread),
          process_id_(process_id),
          thread_id_(thread_id),
          owns_handles_(owns_handles) {}
    void release();  // closes the handles it owns
    uintptr_t process_ = 0;
    uintptr_t thread_ = 0;
    uint32_t process_id_ = 0;
    uint32_t thread_id_ = 0;
    bool owns_handles_ = false;
};

// The read end of a pipe; closed when the object goes. Move-only.
// Windows: a HANDLE value. POSIX: a descriptor.
class PipeEnd {
  public:
    PipeEnd() = default;
    explicit PipeEnd(intptr_t pipe) : pipe_(pipe) {}
    PipeEnd(PipeEnd&& other) noexcept : pipe_(other.pipe_) { other.pipe_ = -1; }
    PipeEnd& operator=(PipeEnd&& other) noexcept;
    ~PipeEnd() { close(); }

    bool is_open() const { return pipe_ != -1; }
    intptr_t get() const { return pipe_; }
    void close();

  private:
    intptr_t pipe_ = -1;
};

// An installer child: its process, the job that holds it and everything it starts, and the read
// end of the one pipe that carries its standard output and standard error. Move-only: a child
// still held when the object goes is ended with its whole job and released.
// Windows: HANDLE values. POSIX: process = pid, job = its process group id.
class JobChild {
  public:
    JobChild() = default;
    JobChild(JobChild&& other) noexcept;
    JobChild& operator=(JobChild&& other) noexcept;
    ~JobChild();

    bool started() const { return process_ != 0; }
    uint32_t process_id() const { return process_id_; }
    // The process handle (POSIX: the pid), still owned by this object, as std::thread's
    // native_handle is.
    uintptr_t native_process() const { return process_; }
    // The pipe, for the reader that owns it from now on.
    PipeEnd take_output() { return std::move(output_); }

    // True when the process has ended (or cannot be asked, or there is none); never waits.
    // Does not reap it.
    bool has_ended() const;
    // Ends the whole job (exit code 1); without a job, the process alone.
    void terminate();
    // Reads the exit code (1 when it cannot be read, 259 while the process still runs, as
    // Windows says STILL_ACTIVE), releases the process and closes the job, which ends whatever
    // still runs in it. POSIX: a process ended by a signal gives 128 + the signal number.
    // Afterwards the object holds nothing.
    uint32_t finish();

  private:
    friend JobChild start_job_child(std::wstring_view command_line,
                                    const std::filesystem::path& working_dir);
    void end_if_held();      // ends the job and releases the process, if there is one
    uintptr_t process_ = 0;  // 0 = not started
    uintptr_t job_ = 0;      // 0 = none (the child then dies only by terminate on itself)
    PipeEnd output_;
    uint32_t process_id_ = 0;
};

// Starts the command line with standard input from the null device and standard output and
// error both into one new pipe, inside a kill-on-close job (POSIX: a process group of its own
// under a watcher process that is its parent and a child subreaper, so that whatever the child
// starts, in any group or session, ends with the job and with the launcher, even by SIGKILL). The
// child runs only once it is in the job, so whatever it starts is in the job too. An empty working
// folder keeps the current one. Not started() when the program could not be started (the reason in
// last_failure()); nothing is left open then.
JobChild start_job_child(std::wstring_view command_line, const std::filesystem::path& working_dir);

enum class PipeRead { Data, Nothing, End };
// Reads what the pipe holds, waiting at most timeout_ms for something to come: Data with `got`
// bytes, Nothing when the time passed, End when every writer is gone (or on an error). A reader
// that must be able to stop waiting, for a writer that never closes, reads this way.
PipeRead read_pipe_for(const PipeEnd& pipe, char* buffer, size_t size, int timeout_ms, size_t& got);

// Runs the command line to its end with this process's own standard handles, no window and no
// job, and gives its exit code. False when the program could not be started.
bool run_and_wait(std::wstring_view command_line, const std::filesystem::path& working_dir,
                  int& exit_code);

// Starts the command line and lets it go: no handles are inherited beyond the standard ones of
// the system's choosing, nothing is waited for. False when it could not start.
bool start_detached(std::wstring_view command_line, const std::filesystem::path& working_dir,
                    uint32_t& process_id);

// A path as one quoted token of a command line that split_command_line (and on Windows the
// child's own reading of its command line) gives back as exactly that path, as an argument and
// in the program's place, whose rule knows no escapes. Windows: between double quotes, with a
// quote (no file name holds one) escaped and trailing backslashes doubled. POSIX, where names
// may hold both and the line is read only by split_command_line: a quote or a trailing backslash
// is written as the wide form of its raw byte (see utf8_to_wide), which no rule gives a meaning.
std::wstring quote_path(const std::filesystem::path& path);

// The Windows rules (CommandLineToArgvW) for splitting a command line into arguments: the
// program name ends at the first space or tab, or at its closing quote; in the arguments,
// 2n backslashes before a quote give n and the quote toggles quoting, 2n+1 give n and a
// literal quote, and two quotes inside quotes give a literal quote.
std::vector<std::wstring> split_command_line(std::wstring_view command_line);

// This program's arguments in UTF-8, program first (on Windows from the wide command line).
std::vector<std::string> own_arguments();
uint32_t current_process_id();

// True while a process with this id exists and has not ended (a zombie counts as ended).
bool process_exists(uint32_t process_id);

// Opens a file for appending in binary mode ("ab"); null when it cannot be opened.
std::FILE* open_append(const std::filesystem::path& path);

// One line of windowless output, flushed at once so that whoever reads the pipe sees it now.
// It goes out terminal_safe: whatever a name or a child's line holds, it is one line of plain
// text. A piece of a longer line (`continues`) goes out without a line end.
void print_line(std::string_view line, bool continues = false);

// Writes bytes to standard output or error unchanged (no text-mode line-end translation).
void write_standard_output(std::string_view bytes);
void write_standard_error(std::string_view bytes);

}  // namespace platform
