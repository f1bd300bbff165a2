#include <windows.h>

#include "platform/error.h"
#include "platform/process.h"

namespace platform {

namespace {

HANDLE as_handle(uintptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}
uintptr_t from_handle(HANDLE handle) {
    return reinterpret_cast<uintptr_t>(handle);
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
                                  folder.empty() ? nullptr : folder.c_str(), &startup, &info);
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

}  // namespace platform
