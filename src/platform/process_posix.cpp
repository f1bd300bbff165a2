#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix_spawn.h"
#include "platform/process.h"
#include "platform/text.h"

namespace platform {

namespace {

pid_t spawn(std::wstring_view command_line, const std::filesystem::path& working_dir,
            SpawnOptions options) {
    options.working_dir = working_dir.empty() ? std::string() : working_dir.string();
    return spawn_program(command_line_arguments(command_line), options);
}

}  // namespace

PipeRead read_pipe_for(const PipeEnd& pipe_end, char* buffer, size_t size, int timeout_ms,
                       size_t& got) {
    got = 0;
    const intptr_t pipe = pipe_end.get();
    pollfd waiting{static_cast<int>(pipe), POLLIN, 0};
    int ready = ::poll(&waiting, 1, timeout_ms);
    if (ready == 0 || (ready < 0 && errno == EINTR)) return PipeRead::Nothing;
    if (ready < 0) return PipeRead::End;
    for (;;) {
        ssize_t n = ::read(static_cast<int>(pipe), buffer, size);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return PipeRead::Data;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return PipeRead::Nothing;
        return PipeRead::End;
    }
}

void PipeEnd::close() {
    if (pipe_ >= 0) ::close(static_cast<int>(pipe_));
    pipe_ = -1;
}

void ProcessRecord::release() {
    // A pid holds nothing to close; the game is reaped by poll_game_exit.
    owns_handles_ = false;
}

bool run_and_wait(std::wstring_view command_line, const std::filesystem::path& working_dir,
                  int& exit_code) {
    pid_t pid = spawn(command_line, working_dir, SpawnOptions{});
    if (pid <= 0) return false;
    int status = 0;
    exit_code = 1;
    for (;;) {
        if (::waitpid(pid, &status, 0) >= 0) break;
        if (errno != EINTR) return true;  // it ran; how it ended cannot be told
    }
    exit_code = static_cast<int>(exit_code_from_status(status));
    return true;
}

bool start_detached(std::wstring_view command_line, const std::filesystem::path& working_dir,
                    uint32_t& process_id) {
    SpawnOptions options;
    options.quiet = true;
    pid_t pid = spawn(command_line, working_dir, options);
    if (pid <= 0) return false;
    process_id = static_cast<uint32_t>(pid);
    return true;
}

std::wstring quote_path(const std::filesystem::path& path) {
    const std::wstring text = utf8_to_wide(path.native());
    size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == L'\\')
        ++trailing;
    auto raw_byte = [](char byte) { return static_cast<wchar_t>(0xDC00 + byte); };
    std::wstring out = L"\"";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'"') {
            out.push_back(raw_byte('"'));
        } else if (i >= text.size() - trailing) {
            out.push_back(raw_byte('\\'));
        } else {
            out.push_back(text[i]);
        }
    }
    out.push_back(L'"');
    return out;
}

std::vector<std::string> own_arguments() {
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

uint32_t current_process_id() {
    return static_cast<uint32_t>(::getpid());
}

bool process_exists(uint32_t process_id) {
    if (process_id == 0) return false;
    std::ifstream in("/proc/" + std::to_string(process_id) + "/stat");
    if (!in) return ::kill(static_cast<pid_t>(process_id), 0) == 0 || errno == EPERM;
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (name) S ...": the name may hold spaces and parentheses, the state follows the last ')'.
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

}  // namespace platform
