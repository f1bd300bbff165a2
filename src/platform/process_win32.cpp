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

}  // namespace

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

}  // namespace platform
