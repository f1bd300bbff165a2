/*
 * Runs the child with CreateProcessW, its output and error streams sharing one anonymous pipe, and
 * polls that pipe so that reading can respect a deadline. read_line moves bytes into pending and
 * returns them as lines; wait drains the output through it, then waits for the process. kill and
 * wait close the process handle and null it, which marks the child as gone for the other methods.
 */
#include <windows.h>

#include <chrono>

#include "killable_child.h"
#include "platform/text.h"

namespace {

// The quoting CommandLineToArgvW undoes: backslashes count only in front of a quote.
std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, plus one to escape the quote itself: two
        // backslashes and a quote become five and a quote. Before other characters the run is
        // copied unchanged.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    // A trailing run is doubled so that the closing quote still ends the argument: one final
    // backslash becomes two.
    out.append(2 * backslashes, L'\\');
    out.push_back(L'"');
    return out;
}

}  // namespace

struct KillableChild::Impl {
    HANDLE process = nullptr;
    HANDLE out = nullptr;
    std::string pending;
    bool eof = false;
};

KillableChild::KillableChild(const std::filesystem::path& program,
                             const std::vector<std::string>& args)
    : impl_(std::make_unique<Impl>()) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return;
    // CreatePipe made both ends inheritable; the child should get only the write end.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = quoted(program.native());
    for (const auto& a : args)
        command += L" " + quoted(platform::utf8_to_wide(a));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write_end;
    si.hStdError = write_end;
    PROCESS_INFORMATION pi{};
    // With no application name, the program is taken from the first quoted word of the command
    // line. CreateProcessW may modify that buffer, so it has to be writable.
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        impl_->process = pi.hProcess;
    }
    // While the parent held this end, the pipe would not break when the child exits, and read_line
    // would not see the end.
    CloseHandle(write_end);
    impl_->out = read_end;
}

KillableChild::~KillableChild() {
    if (impl_->process) kill();
    if (impl_->out) CloseHandle(impl_->out);
}

bool KillableChild::started() const {
    return impl_->process != nullptr;
}

bool KillableChild::read_line(std::string& line, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (take_line(impl_->pending, line)) return true;
        if (impl_->eof) return false;
        DWORD available = 0;
        // Peeking returns at once, whereas ReadFile would block on an empty pipe and overrun the
        // deadline.
        if (!PeekNamedPipe(impl_->out, nullptr, 0, nullptr, &available, nullptr)) {
            impl_->eof = true;  // the child's end is closed: it has exited
            continue;
        }
        if (available > 0) {
            char buffer[4096];
            DWORD n = 0;
            DWORD want = available < sizeof buffer ? available : sizeof buffer;
            if (!ReadFile(impl_->out, buffer, want, &n, nullptr) || n == 0) {
                impl_->eof = true;
            } else {
                impl_->pending.append(buffer, n);
            }
            continue;
        }
        // Reached only with the pipe empty, so output already waiting is read even when timeout_ms
        // is 0.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return false;
        // Pipes have no waitable handle: wait on the process instead, a few milliseconds at a
        // time, so that both new output and the exit are seen.
        WaitForSingleObject(impl_->process, left < 5 ? static_cast<DWORD>(left) : 5);
    }
}

void KillableChild::kill() {
    if (!impl_->process) return;
    TerminateProcess(impl_->process, 137);
    // TerminateProcess only starts the termination, so the exit has to be waited for.
    WaitForSingleObject(impl_->process, 30000);
    CloseHandle(impl_->process);
    impl_->process = nullptr;
}

int KillableChild::wait(int timeout_ms) {
    if (!impl_->process) return -1;
    std::string line;
    while (read_line(line, timeout_ms)) {
    }
    // On a time-out the handle stays open, so the destructor can still kill the child.
    if (WaitForSingleObject(impl_->process, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0) {
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(impl_->process, &code);
    CloseHandle(impl_->process);
    impl_->process = nullptr;
    return static_cast<int>(code);
}
