#include "base/child_process.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "base/paths.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

// The most the reader takes from the pipe at once. Reads of 4 KB spend more time in the system
// than cat needs for the whole copy; 64 KB is a full pipe on Linux.
constexpr size_t kReadBlock = 65536;

}  // namespace

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::wstring& command_line, const std::filesystem::path& log_path) {
    stop();
    give_up_at = 0;
    child_ = platform::start_job_child(command_line, paths().port_dir);
    if (!child_.started()) return false;

    std::error_code ignored;
    if (log_path.has_parent_path())
        std::filesystem::create_directories(log_path.parent_path(), ignored);
    std::FILE* log = log_path.empty() ? nullptr : platform::open_append(log_path);

    platform::PipeEnd output = child_.take_output();
    try {
        reader = std::thread(&ChildProcess::read_output, this, std::move(output), log);
    } catch (const std::system_error& error) {
        // Nothing reads the pipe (it closes with `output`): end the child rather than leave it
        // blocked on a full pipe.
        if (log != nullptr) std::fclose(log);
        stop();
        return platform::fail(platform::FailureKind::System,
                              static_cast<uint32_t>(error.code().value()));
    }
    return true;
}

void ChildProcess::append_line(std::string_view line, bool continues) {
    std::unique_lock<std::mutex> lock(lines_mutex);
    // Back-pressure: wait while the main thread has much untaken, unless finish is waiting.
    while (lines.byte_count() >= kMaxWaitingBytes && give_up_at == 0) {
        lines_taken.wait_for(lock, std::chrono::milliseconds(50));
    }
    lines.append(line, continues);
}

bool ChildProcess::should_give_up() const {
    int64_t at = give_up_at.load();
    return at != 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= at;
}

// Runs on the reader thread; owns the pipe and the log until the pipe breaks or finish gives
// up on it.
void ChildProcess::read_output(ChildProcess* owner, platform::PipeEnd pipe, std::FILE* log) {
    std::unique_ptr<char[]> buffer(new char[kReadBlock]);
    std::string pending;  // the start of a line whose line feed has not come yet
    for (;;) {
        size_t got = 0;
        platform::PipeRead read = platform::read_pipe_for(pipe, buffer.get(), kReadBlock, 50, got);
        if (read == platform::PipeRead::End) break;
        if (read == platform::PipeRead::Nothing) {
            if (owner->should_give_up()) break;
            continue;
        }
        if (log != nullptr) {
            // At once, so the log holds the output even if the launcher dies.
            std::fwrite(buffer.get(), 1, got, log);
            std::fflush(log);
        }
        const char* data = buffer.get();
        size_t begin = 0;
        while (const void* found = std::memchr(data + begin, '\n', got - begin)) {
            size_t feed = static_cast<size_t>(static_cast<const char*>(found) - data);
            std::string_view line(data + begin, feed - begin);
            if (!pending.empty()) {
                pending.append(line);
                line = pending;
            }
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            owner->append_line(line);
            pending.clear();
            begin = feed + 1;
        }
        pending.append(data + begin, got - begin);
        // A line that never ends goes on in pieces rather than growing without bound.
        // A piece ends between characters, so that each piece is text of its own.
        while (pending.size() >= kMaxLineBytes) {
            size_t piece = platform::utf8_cut(pending, kMaxLineBytes);
            if (piece == 0) piece = kMaxLineBytes;
            owner->append_line(std::string_view(pending).substr(0, piece), true);
            pending.erase(0, piece);
        }
        if (owner->should_give_up()) break;
    }
    // The last piece without a line feed keeps a carriage return it ends with.
    if (!pending.empty()) owner->append_line(pending);
    if (log != nullptr) std::fclose(log);
}

std::vector<std::string> LineBatch::to_strings() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::string_view line : *this)
        out.emplace_back(line);
    return out;
}

LineBatch ChildProcess::take_lines() {
    LineBatch taken;
    {
        std::lock_guard<std::mutex> lock(lines_mutex);
        std::swap(taken, lines);
    }
    lines_taken.notify_all();
    return taken;
}

bool ChildProcess::ended() const {
    return child_.has_ended();
}

uint32_t ChildProcess::finish() {
    if (reader.joinable() && reader.get_id() == std::this_thread::get_id()) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    }
    // The job goes before the join: a process the child left behind may still hold the pipe,
    // and waiting for it would freeze the window. What is already in the pipe is still read.
    uint32_t code = child_.finish();
    // What is already in the pipe is read within the grace; a process that left the child's
    // group and keeps the pipe open is not waited for beyond it.
    give_up_at = (std::chrono::steady_clock::now() + std::chrono::milliseconds(kGraceMs))
                     .time_since_epoch()
                     .count();
    lines_taken.notify_all();
    if (reader.joinable()) reader.join();
    return code;
}

void ChildProcess::stop() {
    const bool held = child_.started();
    if (held) child_.terminate();
    if (held || reader.joinable()) finish();
    std::lock_guard<std::mutex> lock(lines_mutex);
    lines.clear();
}

std::wstring quote_argument(const std::filesystem::path& path) {
    return platform::quote_path(path);
}

std::optional<int> run_and_wait(const std::wstring& command_line,
                                const std::filesystem::path& working_folder) {
    int exit_code = 0;
    if (!platform::run_and_wait(command_line, working_folder, exit_code)) return std::nullopt;
    return exit_code;
}
