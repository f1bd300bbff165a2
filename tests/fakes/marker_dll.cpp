// A DLL that says it was loaded: on load it writes "<its own path>.loaded". Copied under the
// names of DLLs a program may look for in its own folder (hid.dll, VERSION.dll ...) by the DLL
// planting test; none of them may ever be written.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[2048];
    DWORD n = GetModuleFileNameW(instance, path, 2048 - 8);
    if (n == 0 || n >= 2048 - 8) return TRUE;
    lstrcatW(path, L".loaded");
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return TRUE;
}
