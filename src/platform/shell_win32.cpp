#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <system_error>

#include "platform/long_path_win32.h"
#include "platform/shell.h"

namespace platform {

namespace {

// SHFileOperationW reads lists of paths, each ended by one zero, the list by a second one. It
// wants full paths with backslashes.
std::wstring path_list(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) full = path;
    std::wstring list = full.make_preferred().native();
    list.push_back(L'\0');
    list.push_back(L'\0');
    return list;
}

}  // namespace

bool shell_file_operation(ShellOperation operation, const std::filesystem::path& source,
                          const std::filesystem::path& destination) {
    std::wstring from = path_list(source);
    std::wstring to = destination.empty() ? std::wstring() : path_list(destination);
    // The shell takes no path of MAX_PATH or more (the lists end in two zeros), and it drops a
    // space or a dot at the end of a name: "Ugc " would be copied into "Ugc".
    if (from.size() - 2 >= MAX_PATH || (!to.empty() && to.size() - 2 >= MAX_PATH)) return false;
    if (has_trailing_dot_or_space(source.native()) ||
        has_trailing_dot_or_space(destination.native())) {
        return false;
    }

    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = operation == ShellOperation::Copy ? FO_COPY : FO_DELETE;
    op.pFrom = from.c_str();
    op.pTo = destination.empty() ? nullptr : to.c_str();
    // 0x0614: no progress window, "yes" to every question, folders made without asking, and no
    // error dialog; deletes add FOF_ALLOWUNDO (0x0654), which sends them to the Recycle Bin.
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
    if (operation == ShellOperation::Delete) op.fFlags |= FOF_ALLOWUNDO;
    int result = SHFileOperationW(&op);
    return result == 0 && !op.fAnyOperationsAborted;
}

}  // namespace platform

namespace platform {

// ShellExecuteW answers a value above 32 when it started something.
bool open_with_shell(const std::filesystem::path& path) {
    HINSTANCE result =
        ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// Notepad takes the rest of its command line as the one file name, spaces and all, so the path
// goes in as it is.
bool open_in_notepad(const std::filesystem::path& path) {
    HINSTANCE result =
        ShellExecuteW(nullptr, L"open", L"notepad.exe", path.c_str(), nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace platform
