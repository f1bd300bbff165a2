/*
 * Runs programs, watches for files and finds or kills processes through the Windows API, also
 * under Wine. A run builds one quoted command line, gives the child the write ends of two pipes,
 * and takes turns between emptying them and waiting briefly for the exit until the deadline. Paths
 * and arguments are converted between UTF-8 and wide text at the edges. Counting and ending
 * processes share one snapshot scan, which compares full image paths without regard to case.
 */
#include <windows.h>
// After windows.h.
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>

#include "platform/text.h"
#include "support/system.h"

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// One argument as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& arg) {
    // Backslashes alone need no quoting, because they are special just before a quote. An empty
    // argument does need it, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the backslashes are doubled and one more escapes the quote: one backslash
        // and a quote become three backslashes and a quote. Before other characters they stay as
        // they are.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows these, so they are doubled: a folder with a space in its name and
    // one backslash at the end gets two, and the quote still closes the argument.
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

// Appends what the pipe holds now; false once it is closed.
bool drain(HANDLE pipe, std::string& into) {
    for (;;) {
        DWORD available = 0;
        // Anonymous pipes have no non-blocking read here, so the peek tells how much can be read
        // without waiting. It fails once the write ends are closed and the pipe is empty.
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available == 0) return true;
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) {
            return false;
        }
        into.append(buffer, got);
    }
}

}  // namespace

bool on_windows() {
    return true;
}

void hold_desktop() {
    GetDesktopWindow();
}

std::filesystem::path build_file(const std::string& cmake_path) {
    std::string path = cmake_path;
    // Wine maps the Unix root to drive Z: by default, so /home/a becomes Z:\home\a. A path that
    // already has a drive letter just gets its slashes turned.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return platform::utf8_to_path(path);
}

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, std::chrono::milliseconds timeout) {
    ProgramRun run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out_read, out_write, err_read, err_write;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0)) return run;
    if (!CreatePipe(&err_read, &err_write, &inherit, 0)) {
        CloseHandle(out_read);
        CloseHandle(out_write);
        return run;
    }
    // Both ends were created inheritable. The child needs the write ends alone, so the read ends
    // are taken out of what it inherits.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

    std::wstring command = quoted(program.native());
    for (const auto& arg : args)
        command += L" " + quoted(platform::utf8_to_wide(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. TRUE
    // lets the child inherit the pipe handles.
    run.started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, folder.c_str(), &startup, &info) != 0;
    // The child has its own copies by now. With these left open, drain would never see the pipes
    // close.
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (run.started) {
        auto deadline = Clock::now() + timeout;
        bool out_open = true, err_open = true;
        for (;;) {
            // Emptied on every turn, because a child that fills a pipe blocks in its write and
            // would never exit.
            if (out_open) out_open = drain(out_read, run.out);
            if (err_open) err_open = drain(err_read, run.err);
            DWORD slice = std::min<DWORD>(remaining_ms(deadline), 10);
            if (WaitForSingleObject(info.hProcess, slice) == WAIT_OBJECT_0) {
                run.finished = true;
                break;
            }
            // Checked after the wait, so a program that has just ended counts as finished even
            // with no time left.
            if (remaining_ms(deadline) == 0) {
                TerminateProcess(info.hProcess, 1);
                // Termination is asynchronous; the wait makes sure the process has ended before
                // the last output is read.
                WaitForSingleObject(info.hProcess, INFINITE);
                break;
            }
        }
        // Picks up what was written after the last turn.
        if (out_open) drain(out_read, run.out);
        if (err_open) drain(err_read, run.err);
        DWORD code = 0;
        if (run.finished && GetExitCodeProcess(info.hProcess, &code)) {
            run.exit_code = static_cast<int>(code);
        }
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    CloseHandle(out_read);
    CloseHandle(err_read);
    return run;
}

bool wait_for_file(const std::filesystem::path& file, std::chrono::milliseconds timeout) {
    std::error_code ec;
    // Registered before the first look, so a file created in between still signals the handle.
    HANDLE change =
        FindFirstChangeNotificationW(file.parent_path().c_str(), FALSE,
                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
    auto deadline = Clock::now() + timeout;
    bool found = std::filesystem::exists(file, ec);
    while (!found && remaining_ms(deadline) > 0) {
        if (change == INVALID_HANDLE_VALUE) {
            Sleep(10);  // no notification available: look again shortly
        } else if (WaitForSingleObject(change, remaining_ms(deadline)) == WAIT_OBJECT_0) {
            // Arms the handle again for the next change. This comes before the look below, so a
            // change after that look is not missed.
            FindNextChangeNotification(change);
        }
        found = std::filesystem::exists(file, ec);
    }
    if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
    return found;
}

std::vector<std::string> own_arguments(int, char**) {
    int count = 0;
    // The arguments are parsed from the wide command line, since those of main are in the ANSI
    // code page and may have lost characters. The array is one block, freed with LocalFree.
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(platform::wide_to_utf8(words[i]));
    LocalFree(words);
    return out;
}

std::string raw_command_line() {
    return platform::wide_to_utf8(GetCommandLineW());
}

namespace {

std::wstring lowered(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Process ids whose program file is `program`.
std::vector<DWORD> processes_of(const std::filesystem::path& program) {
    std::error_code ec;
    // Windows paths ignore case, so both sides are made canonical and lowered before they are
    // compared.
    std::wstring wanted = lowered(std::filesystem::weakly_canonical(program, ec).wstring());
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is filled in.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        // System processes and those that have ended since the snapshot may refuse to open; they
        // are skipped.
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process) continue;
        wchar_t image[MAX_PATH * 4];
        DWORD size = MAX_PATH * 4;
        // size goes in as the buffer's capacity and comes back as the length without the
        // terminating zero.
        if (QueryFullProcessImageNameW(process, 0, image, &size)) {
            std::filesystem::path running(std::wstring(image, size));
            if (lowered(std::filesystem::weakly_canonical(running, ec).wstring()) == wanted) {
                found.push_back(entry.th32ProcessID);
            }
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

size_t count_processes_of(const std::filesystem::path& program) {
    return processes_of(program).size();
}

int end_processes_of(const std::filesystem::path& program) {
    int ended = 0;
    for (DWORD id : processes_of(program)) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (!process) continue;
        if (TerminateProcess(process, 1)) {
            // Waits up to 5 s for the real end, because the process can hold its files until then.
            // It is counted even if that time runs out.
            WaitForSingleObject(process, 5000);
            ++ended;
        }
        CloseHandle(process);
    }
    return ended;
}

}  // namespace test_support
