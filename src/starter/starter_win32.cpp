// The Windows side of the starters. There is no C runtime: the entry point is starter_entry
// (linked with -e), files are read with CreateFileW, and the few memory routines that the
// compiler may call are defined here.
#include <windows.h>

#include "starter/starter_system.h"

extern "C" {

// The compiler may turn struct copies and clears into these calls.
void* memset(void* dest, int value, size_t count) {
    auto* d = static_cast<volatile unsigned char*>(dest);
    while (count--)
        *d++ = static_cast<unsigned char>(value);
    return dest;
}
void* memcpy(void* dest, const void* src, size_t count) {
    auto* d = static_cast<volatile unsigned char*>(dest);
    auto* s = static_cast<const unsigned char*>(src);
    while (count--)
        *d++ = *s++;
    return dest;
}
void* memmove(void* dest, const void* src, size_t count) {
    auto* d = static_cast<volatile unsigned char*>(dest);
    auto* s = static_cast<const unsigned char*>(src);
    if (d < s) {
        while (count--)
            *d++ = *s++;
    } else {
        while (count--)
            d[count] = s[count];
    }
    return dest;
}
int memcmp(const void* a, const void* b, size_t count) {
    auto* x = static_cast<const unsigned char*>(a);
    auto* y = static_cast<const unsigned char*>(b);
    for (; count--; ++x, ++y) {
        if (*x != *y) return *x < *y ? -1 : 1;
    }
    return 0;
}

// The stack protector's guard and its failure. libssp has them too, but its guard comes from
// ADVAPI32, which the starters do not import. The guard is mixed from what differs between
// runs (time, counters, ids, the stack's address), as MSVC's run time does without a C library.
uintptr_t __stack_chk_guard;

[[noreturn]] void __stack_chk_fail() {
    // STATUS_STACK_BUFFER_OVERRUN: the code Windows itself reports for a broken guard.
    TerminateProcess(GetCurrentProcess(), 0xC0000409u);
    __builtin_trap();
}

__attribute__((no_stack_protector)) static void set_stack_guard() {
    FILETIME time;
    GetSystemTimePreciseAsFileTime(&time);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uint64_t guard = (static_cast<uint64_t>(time.dwHighDateTime) << 32) ^ time.dwLowDateTime;
    guard ^= static_cast<uint64_t>(counter.QuadPart) * 0x9E3779B97F4A7C15ull;
    guard ^= (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^ GetCurrentThreadId();
    guard ^= GetTickCount64() << 20;
    guard ^= reinterpret_cast<uintptr_t>(&time);
    // A zero byte at the bottom stops a string copy from reproducing the guard.
    __stack_chk_guard = static_cast<uintptr_t>(guard & ~static_cast<uint64_t>(0xff));
}

__attribute__((no_stack_protector)) void starter_entry() {
    // DLLs come from System32 only: USER32 loads more of them for the message box, and a
    // starter sits in a folder that its user may share with downloads.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
    set_stack_guard();
    ExitProcess(static_cast<UINT>(starter::run_starter()));
}

}  // extern "C"

namespace starter {

bool own_program_path(Text<Char, kOwnPathCap>& out) {
    DWORD n = GetModuleFileNameW(nullptr, out.data(), kOwnPathCap);
    // n == capacity: the path was cut.
    if (n == 0 || n >= kOwnPathCap) return false;
    out.set_size(n);
    return true;
}

size_t read_file_start(const Char* path, char (&bytes)[kLineCap]) {
    const size_t capacity = kLineCap - 1;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    size_t total = 0;
    while (total < capacity) {
        DWORD got = 0;
        if (!ReadFile(file, bytes + total, static_cast<DWORD>(capacity - total), &got, nullptr)) {
            total = 0;  // a read error gives an empty line, as fgets would
            break;
        }
        if (got == 0) break;
        total += got;
    }
    CloseHandle(file);
    return total;
}

bool from_utf8(const char* text, size_t size, Text<Char, kLocationCap>& out) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), out.data(),
                                static_cast<int>(kLocationCap - 1));
    if (n <= 0) return false;
    out.set_size(static_cast<size_t>(n));
    return true;
}

bool expand_environment(const Char* text, Text<Char, kBuildCap>& out) {
    // The count includes the terminating NUL; more than the buffer means it did not fit.
    DWORD n = ExpandEnvironmentStringsW(text, out.data(), kBuildCap);
    if (n == 0 || n > kBuildCap) return false;
    out.set_size(n - 1);
    return true;
}

bool path_exists(const Char* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool start_launcher(const Char* launcher, Char* command_line, const Char*, const Char* work_folder,
                    uint32_t* error) {
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    memset(&info, 0, sizeof info);
    // No inherited handles and no flags: the launcher is a GUI program on its own.
    if (!CreateProcessW(launcher, command_line, nullptr, nullptr, FALSE, 0, nullptr, work_folder,
                        &startup, &info)) {
        *error = GetLastError();
        return false;
    }
    // The starter does not wait: the launcher's exit code is not its own.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

void show_error(const Char* text) {
    MessageBoxW(nullptr, text, L"Vorrin", MB_ICONERROR);
}

}  // namespace starter
