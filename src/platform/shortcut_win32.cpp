#include <windows.h>
// After windows.h, which these need.
#include <objbase.h>
#include <shlobj.h>

#include "platform/shortcut.h"
#include "platform/text.h"

namespace platform {

void begin_shell_links() {
    // A failure (already initialised in another mode) shows up in CoCreateInstance below.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

std::optional<std::filesystem::path> link_folder(LinkFolder which) {
    int csidl = which == LinkFolder::Programs ? CSIDL_PROGRAMS : CSIDL_DESKTOPDIRECTORY;
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        return std::nullopt;
    }
    return std::filesystem::path(folder);
}

bool save_shell_link(const std::filesystem::path& link_path, const ShellLink& link) {
    IShellLinkW* shell_link = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, reinterpret_cast<void**>(&shell_link));
    if (FAILED(result)) return false;

    // The setters' results do not decide the outcome: the save does.
    shell_link->SetPath(utf8_to_wide(link.target).c_str());
    shell_link->SetWorkingDirectory(utf8_to_wide(link.working_dir).c_str());
    shell_link->SetDescription(utf8_to_wide(link.description).c_str());
    if (!link.icon.empty()) shell_link->SetIconLocation(utf8_to_wide(link.icon).c_str(), 0);

    IPersistFile* file = nullptr;
    result = shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(result)) {
        // IPersistFile::Save is documented for absolute paths only; a relative folder argument
        // is meant relative to the current folder.
        std::wstring path = link_path.native();
        wchar_t full[MAX_PATH];
        DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
        if (n > 0 && n < MAX_PATH) path.assign(full, n);
        result = file->Save(path.c_str(), TRUE);
        file->Release();
    }
    shell_link->Release();
    return SUCCEEDED(result);
}

}  // namespace platform
