#include <windows.h>

#include <vector>

#include "platform/error.h"
#include "platform/game_process.h"
#include "platform/process.h"

namespace platform {

bool start_game_process(const GameStart& start, ProcessRecord& record) {
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    // CREATE_ALWAYS: a run started in the same second as the last one replaces its log.
    HANDLE log = CreateFileW(start.log_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool have_log = log != INVALID_HANDLE_VALUE;

    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (have_log) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = log;
        si.hStdError = log;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    std::vector<wchar_t> command(start.command_line.begin(), start.command_line.end());
    command.push_back(L'\0');
    PROCESS_INFORMATION pi{};
    // CREATE_NO_WINDOW: the game's console output goes to the log, never to a console window.
    BOOL ok = CreateProcessW(start.program.c_str(), command.data(), nullptr, nullptr,
                             have_log ? TRUE : FALSE, CREATE_NO_WINDOW, nullptr,
                             start.work_dir.c_str(), &si, &pi);
    DWORD last = GetLastError();
    if (have_log) CloseHandle(log);  // the game keeps its inherited copy
    if (!ok) {
        record = ProcessRecord{};
        return fail(FailureKind::System, last);
    }
    record =
        ProcessRecord(reinterpret_cast<uintptr_t>(pi.hProcess),
                      reinterpret_cast<uintptr_t>(pi.hThread), pi.dwProcessId, pi.dwThreadId, true);
    return true;
}

std::optional<uint32_t> poll_game_exit(ProcessRecord& record) {
    if (!record.running()) return std::nullopt;
    HANDLE process = reinterpret_cast<HANDLE>(record.process_handle());
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) code = 0;
    record = ProcessRecord{};  // closes both handles
    return code;
}

}  // namespace platform
