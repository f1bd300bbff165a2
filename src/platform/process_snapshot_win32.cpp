#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#include <wchar.h>

#include "platform/process_snapshot.h"
#include "platform/text.h"

namespace platform {

bool any_process_named(const std::vector<std::string>& image_names) {
    std::vector<std::wstring> names;
    for (const std::string& name : image_names)
        names.push_back(utf8_to_wide(name));

    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        for (const std::wstring& name : names) {
            if (_wcsicmp(entry.szExeFile, name.c_str()) == 0) {
                found = true;
                break;
            }
        }
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace platform
