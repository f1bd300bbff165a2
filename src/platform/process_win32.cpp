#include <windows.h>

#include <shellapi.h>

#include "platform/error.h"
#include "platform/process.h"
#include "platform/text.h"

namespace platform {

namespace {

const wchar_t* folder_or_null(const std::wstring& folder) {
    return folder.empty() ? nullptr : folder.c_str();
}

HANDLE as_handle(uintptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}
uintptr_t from_handle(HANDLE handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

void write_all(HANDLE out, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(out, bytes.data(), chunk, &written, nullptr) || written == 0) return;
        bytes.remove_prefix(written);
    }
}

}  // namespace

JobChild start_job_child(std::wstring_view command_line, const std::filesystem::path& working_dir) {
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;

    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
        fail_with_system_error();
        return {};
    }
    // Only the write end goes to the child; a child holding the read end would keep the pipe
    // from ever breaking.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

    HANDLE null_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = null_input == INVALID_HANDLE_VALUE ? nullptr : null_input;
    // One handle for both streams, so their bytes arrive in the order they were written.
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;

    std::wstring line(command_line);
    std::wstring folder = working_dir.native();
    PROCESS_INFORMATION info{};
    // CREATE_SUSPENDED: the child must not run, and so start anything, before it is in the job.
    // CREATE_NO_WINDOW: a console program gets no console window.
    BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                                  folder_or_null(folder), &startup, &info);
    const DWORD start_error = GetLastError();
    CloseHandle(write_end);
    if (null_input != INVALID_HANDLE_VALUE) CloseHandle(null_input);
    if (!started) {
        CloseHandle(read_end);
        fail(FailureKind::System, start_error);
        return {};
    }

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // Closing the last handle of the job (or the launcher's death) ends all in it.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        if (!AssignProcessToJobObject(job, info.hProcess)) {
            // The child is not in this job: keeping the job would make a stop terminate an
            // empty job and leave the child running. Without it, a stop ends the process itself.
            CloseHandle(job);
            job = nullptr;
        }
    }

    ResumeThread(info.hThread);
    CloseHandle(info.hThread);

    JobChild child;
    child.process_ = from_handle(info.hProcess);
    child.job_ = from_handle(job);
    child.output_ = PipeEnd(reinterpret_cast<intptr_t>(read_end));
    child.process_id_ = info.dwProcessId;
    return child;
}

PipeRead read_pipe_for(const PipeEnd& pipe, char* buffer, size_t size, int timeout_ms,
                       size_t& got) {
    got = 0;
    HANDLE h = reinterpret_cast<HANDLE>(pipe.get());
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
    for (;;) {
        DWORD waiting = 0;
        // Fails with ERROR_BROKEN_PIPE once every writer is gone and nothing is left in it.
        if (!PeekNamedPipe(h, nullptr, 0, nullptr, &waiting, nullptr)) return PipeRead::End;
        if (waiting > 0) {
            DWORD want = static_cast<DWORD>(std::min<size_t>(size, waiting));
            DWORD n = 0;
            if (!ReadFile(h, buffer, want, &n, nullptr)) return PipeRead::End;
            got = n;
            return n > 0 ? PipeRead::Data : PipeRead::Nothing;
        }
        // Anonymous pipes have no wait of their own: a short sleep between looks.
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return PipeRead::Nothing;
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 5)));
    }
}

void PipeEnd::close() {
    if (pipe_ != -1 && pipe_ != 0) CloseHandle(reinterpret_cast<HANDLE>(pipe_));
    pipe_ = -1;
}

void ProcessRecord::release() {
    if (owns_handles_) {
        if (process_ != 0) CloseHandle(reinterpret_cast<HANDLE>(process_));
        if (thread_ != 0) CloseHandle(reinterpret_cast<HANDLE>(thread_));
    }
    owns_handles_ = false;
}

bool JobChild::has_ended() const {
    const uintptr_t process = process_;
    if (process == 0) return true;
    return WaitForSingleObject(as_handle(process), 0) != WAIT_TIMEOUT;
}

void JobChild::terminate() {
    const uintptr_t process = process_, job = job_;
    if (job != 0) {
        TerminateJobObject(as_handle(job), 1);
    } else if (process != 0) {
        TerminateProcess(as_handle(process), 1);
    }
}

uint32_t JobChild::finish() {
    const uintptr_t process = std::exchange(process_, 0), job = std::exchange(job_, 0);
    process_id_ = 0;
    output_.close();
    DWORD code = 1;
    if (process != 0) {
        if (!GetExitCodeProcess(as_handle(process), &code)) code = 1;
        CloseHandle(as_handle(process));
    }
    if (job != 0) CloseHandle(as_handle(job));
    return code;
}

bool run_and_wait(std::wstring_view command_line, const std::filesystem::path& working_dir,
                  int& exit_code) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Our own standard handles: in --bootstrap they are the parent's pipe and "NUL", so the
    // tool's messages reach the parent's log.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);

    std::wstring line(command_line);
    std::wstring folder = working_dir.native();
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        folder_or_null(folder), &startup, &info)) {
        return fail_with_system_error();
    }
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 1;
    if (!GetExitCodeProcess(info.hProcess, &code)) code = 1;
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    exit_code = static_cast<int>(code);
    return true;
}

bool start_detached(std::wstring_view command_line, const std::filesystem::path& working_dir,
                    uint32_t& process_id) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line(command_line);
    std::wstring folder = working_dir.native();
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        folder_or_null(folder), &startup, &info)) {
        return fail_with_system_error();
    }
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    process_id = info.dwProcessId;
    return true;
}

std::wstring quote_path(const std::filesystem::path& path) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : path.native()) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A quote cannot be in a file name; escaped, it cannot end the quoting either.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    // Trailing backslashes are doubled, so the closing quote is not read as escaped.
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::vector<std::string> own_arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return args;
    for (int i = 0; i < count; ++i)
        args.push_back(wide_to_utf8(wide[i]));
    LocalFree(wide);
    return args;
}

uint32_t current_process_id() {
    return GetCurrentProcessId();
}

bool process_exists(uint32_t process_id) {
    if (process_id == 0) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
    if (process == nullptr) return false;
    bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

std::FILE* open_append(const std::filesystem::path& path) {
    return _wfopen(path.c_str(), L"ab");
}

void write_standard_output(std::string_view bytes) {
    write_all(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void write_standard_error(std::string_view bytes) {
    write_all(GetStdHandle(STD_ERROR_HANDLE), bytes);
}

}  // namespace platform
