// A started installer child: its pipe, reader thread, line list and job object. The reader
// thread appends complete output lines under lines_mutex and writes the raw bytes to the install
// log; the frame loop takes the lines once per frame and notices the end with ended().
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/process.h"

// Complete output lines, oldest first, line ends removed: their bytes one after another and
// where each ends. Handing these over costs no heap block per line (one per line, made on the
// reader thread and freed on the main thread, halved the reader's rate).
class LineBatch {
  public:
    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](size_t i) const {
        size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }
    // True for a piece of a line too long to be held whole: the rest follows in the next
    // entries, the last of which ends the line.
    bool continues(size_t i) const { return continues_[i] != 0; }
    size_t byte_count() const { return bytes_.size(); }
    std::vector<std::string> to_strings() const;

    class Iterator {
      public:
        Iterator(const LineBatch* batch, size_t i) : batch_(batch), i_(i) {}
        std::string_view operator*() const { return (*batch_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return i_ != other.i_; }

      private:
        const LineBatch* batch_;
        size_t i_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

  private:
    friend class ChildProcess;
    void append(std::string_view line, bool continues) {
        bytes_.append(line);
        ends_.push_back(bytes_.size());
        continues_.push_back(continues ? 1 : 0);
    }
    void clear() {
        bytes_.clear();
        ends_.clear();
        continues_.clear();
    }
    std::string bytes_;
    std::vector<size_t> ends_;
    std::vector<uint8_t> continues_;
};

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Stops any previous child, then starts the command line (whole, program first, quoted) in
    // the port folder, inside a kill-on-close job, its output appended to log_path. True when
    // the program started. A log that cannot be opened only means no log. False, with the
    // reason in platform::last_failure(), when the program or the reader thread cannot be
    // started; nothing is left running then.
    bool start(const std::wstring& command_line, const std::filesystem::path& log_path);
    // The complete lines gathered since the last call, oldest first, line ends removed.
    LineBatch take_lines();
    bool running() const { return child_.started(); }
    // No child, or the child has ended: time for finish().
    bool ended() const;
    // Reads the exit code and closes everything (the job's end kills what is left in it), then
    // gives the reader a short grace for the last of the output. A process that left the job
    // and keeps the pipe open is not waited for beyond it.
    uint32_t finish();
    // Ends the child and all it started at once and drops its unread lines.
    void stop();
    uint32_t process_id() const { return child_.process_id(); }

    // The reader stops taking output while this much waits untaken: the pipe then fills and
    // slows the child, so a flood cannot fill the launcher's memory.
    static constexpr size_t kMaxWaitingBytes = 4u << 20;
    // A line longer than this is handed over in pieces of this size: room for the largest plan
    // a script may print (100,000 steps are 6 MB), not for a flood without line feeds.
    static constexpr size_t kMaxLineBytes = 8u << 20;
    // How long finish waits for the output after the child has ended.
    static constexpr int kGraceMs = 300;

  private:
    void append_line(std::string_view line, bool continues = false);
    bool should_give_up() const;
    static void read_output(ChildProcess* owner, platform::PipeEnd pipe, std::FILE* log);

    platform::JobChild child_;
    std::thread reader;
    std::mutex lines_mutex;
    std::condition_variable lines_taken;
    LineBatch lines;                     // complete lines not yet taken
    std::atomic<int64_t> give_up_at{0};  // steady-clock ns after which the reader ends; 0: never
};

// The path between double quotes, in the form the Windows rules read back as that one path, as
// an argument or as the program: a trailing backslash is doubled so that the closing quote is
// not taken as escaped. An empty path gives "". (platform::quote_path says how a quote in a
// POSIX name is carried.)
std::wstring quote_argument(const std::filesystem::path& path);

// Runs a short tool to its end with the launcher's own standard handles; its exit code, or none
// when it could not be started (the reason in platform::last_failure()).
std::optional<int> run_and_wait(const std::wstring& command_line,
                                const std::filesystem::path& working_folder);
