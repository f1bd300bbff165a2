#include "install/child_process.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "shell/paths.h"

namespace {

// The most the reader takes from the pipe at once. Reads of 4 KB spend more time in the system
// than cat needs for the whole copy; 64 KB is a full pipe on Linux.
constexpr size_t kReadBlock = 65536;
// The most capacity handed to the reader's next list up front.
constexpr size_t kMaxReservedLines = 4096;

}  // namespace

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::wstring& command_line, const std::filesystem::path& log_path) {
    stop();
    platform::JobChild child = platform::start_job_child(command_line, paths().port_dir);
    if (child.process == 0) return false;
    job = child.job;
    process = child.process;
    pid = child.process_id;

    std::error_code ignored;
    if (log_path.has_parent_path())
        std::filesystem::create_directories(log_path.parent_path(), ignored);
    std::FILE* log = log_path.empty() ? nullptr : platform::open_append(log_path);

    try {
        reader = std::thread(&ChildProcess::read_output, this, child.output, log);
    } catch (...) {
        // Nothing reads the pipe: end the child rather than leave it blocked on a full pipe.
        if (log != nullptr) std::fclose(log);
        platform::close_pipe(child.output);
        stop();
        throw;
    }
    return true;
}

void ChildProcess::append_line(std::string line) {
    std::lock_guard<std::mutex> lock(lines_mutex);
    lines.push_back(std::move(line));
}

// Runs on the reader thread; owns the pipe and the log until the pipe breaks.
void ChildProcess::read_output(ChildProcess* owner, intptr_t pipe, std::FILE* log) {
    std::unique_ptr<char[]> buffer(new char[kReadBlock]);
    std::string pending;  // the start of a line whose line feed has not come yet
    for (;;) {
        size_t got = platform::read_pipe(pipe, buffer.get(), kReadBlock);
        if (got == 0) break;
        if (log != nullptr) {
            // At once, so the log holds the output even if the launcher dies.
            std::fwrite(buffer.get(), 1, got, log);
            std::fflush(log);
        }
        const char* data = buffer.get();
        size_t begin = 0;
        while (const void* found = std::memchr(data + begin, '\n', got - begin)) {
            size_t feed = static_cast<size_t>(static_cast<const char*>(found) - data);
            std::string line;
            if (pending.empty()) {
                line.assign(data + begin, feed - begin);
            } else {
                pending.append(data + begin, feed - begin);
                line.swap(pending);
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            owner->append_line(std::move(line));
            begin = feed + 1;
        }
        pending.append(data + begin, got - begin);
    }
    // The last piece without a line feed keeps a carriage return it ends with.
    if (!pending.empty()) owner->append_line(std::move(pending));
    if (log != nullptr) std::fclose(log);
    platform::close_pipe(pipe);
}

std::vector<std::string> ChildProcess::take_lines() {
    std::vector<std::string> taken;
    taken.reserve(next_capacity);
    {
        std::lock_guard<std::mutex> lock(lines_mutex);
        taken.swap(lines);
    }
    next_capacity = taken.size() < kMaxReservedLines ? taken.size() : kMaxReservedLines;
    return taken;
}

bool ChildProcess::ended() const {
    return process == 0 || platform::child_has_ended(process);
}

uint32_t ChildProcess::finish() {
    if (reader.joinable() && reader.get_id() == std::this_thread::get_id()) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    }
    // The job goes before the join: a process the child left behind may still hold the pipe,
    // and waiting for it would freeze the window. What is already in the pipe is still read.
    uint32_t code = platform::finish_child(process, job);
    process = 0;
    job = 0;
    pid = 0;
    if (reader.joinable()) reader.join();
    return code;
}

void ChildProcess::stop() {
    if (job != 0 || process != 0) platform::terminate_child(process, job);
    if (process != 0 || job != 0 || reader.joinable()) finish();
    std::vector<std::string> dropped;
    {
        std::lock_guard<std::mutex> lock(lines_mutex);
        dropped.swap(lines);
    }
}

std::wstring quote_argument(const std::filesystem::path& path) {
    std::wstring text = platform::utf8_to_wide(platform::path_to_utf8(path));
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Only reachable on POSIX (Windows names cannot hold a quote): escaped, so a name
            // cannot end the quoting and add arguments of its own.
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    // Trailing backslashes are doubled, so the closing quote is not read as escaped.
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

int run_and_wait(const std::wstring& command_line, const std::filesystem::path& working_folder) {
    return platform::run_and_wait(command_line, working_folder);
}
