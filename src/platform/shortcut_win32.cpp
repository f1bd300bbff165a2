#include <windows.h>
// After windows.h, which these need.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/shortcut.h"
#include "platform/text.h"

#include <string>

namespace platform {

namespace {

// GetFullPathNameW answers the size it needs (with the zero) when the buffer is too small;
// empty when it fails.
std::wstring full_path(const std::wstring& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(),
                                   nullptr);
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(n);
    }
    return {};
}

}  // namespace

void begin_shell_links() {
    // A failure (already initialised in another mode) shows up in CoCreateInstance below.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

std::optional<std::filesystem::path> link_folder(LinkFolder which) {
    // SHGetFolderPathW fills a MAX_PATH buffer and fails on a longer folder; the known-folder
    // call gives the same folders in a buffer of the right size.
    const KNOWNFOLDERID& id = which == LinkFolder::Programs ? FOLDERID_Programs : FOLDERID_Desktop;
    PWSTR folder = nullptr;
    HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &folder);
    std::optional<std::filesystem::path> out;
    if (SUCCEEDED(result) && folder) out = std::filesystem::path(folder);
    CoTaskMemFree(folder);
    return out;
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
        std::wstring path = full_path(link_path.native());
        result = path.empty() ? E_FAIL : file->Save(path.c_str(), TRUE);
        file->Release();
    }
    shell_link->Release();
    return SUCCEEDED(result);
}

}  // namespace platform
