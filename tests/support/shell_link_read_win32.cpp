/*
 * Loads a .lnk through the shell's COM link object and redirects the user's Desktop and Programs
 * folders through the registry. The redirection changes state that outlives the process, so a
 * named mutex is taken before the old values are read and released only after they are written
 * back.
 */
#include <windows.h>
// After windows.h.
#include <objbase.h>
#include <shlobj.h>

#include "platform/env.h"
#include "platform/text.h"
#include "support/shell_link_read.h"
#include "support/system.h"

namespace test_support {

namespace {

const wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

}  // namespace

std::optional<LinkFields> read_link(const std::filesystem::path& link) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* shell_link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell_link)))) {
        return std::nullopt;
    }
    std::optional<LinkFields> fields;
    IPersistFile* file = nullptr;
    // The same COM object has two faces: IPersistFile loads the file, IShellLinkW then answers for
    // its fields. Both references are released on the way out.
    if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        // IPersistFile::Load needs an absolute path.
        std::wstring full = std::filesystem::absolute(link).native();
        if (SUCCEEDED(file->Load(full.c_str(), STGM_READ))) {
            wchar_t text[INFOTIPSIZE];
            LinkFields f;
            // One buffer serves all four fields. It is emptied before each call, so a call that
            // writes nothing yields an empty field and not the text of the one before.
            text[0] = 0;
            // SLGP_RAWPATH returns the path as stored, with any environment variables in it left
            // unexpanded.
            shell_link->GetPath(text, INFOTIPSIZE, nullptr, SLGP_RAWPATH);
            f.target = platform::wide_to_utf8(text);
            text[0] = 0;
            shell_link->GetWorkingDirectory(text, INFOTIPSIZE);
            f.working_dir = platform::wide_to_utf8(text);
            text[0] = 0;
            shell_link->GetDescription(text, INFOTIPSIZE);
            f.description = platform::wide_to_utf8(text);
            text[0] = 0;
            int index = 0;
            shell_link->GetIconLocation(text, INFOTIPSIZE, &index);
            f.icon = platform::wide_to_utf8(text);
            fields = f;
        }
        file->Release();
    }
    shell_link->Release();
    return fields;
}

struct UserFolders::Saved {
    HANDLE lock = nullptr;
    HKEY key = nullptr;
    // The values found before the change; nullopt means that the value did not exist.
    std::optional<std::wstring> desktop, programs;
    std::unique_ptr<ScopedEnv> no_menu_builder;
};

namespace {

std::optional<std::wstring> get_value(HKEY key, const wchar_t* name) {
    wchar_t value[2048];
    DWORD size = sizeof value, type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size is in bytes and counts the terminator: "ab" takes 6 bytes, so 6 / 2 - 1 = 2
    // characters are kept. A value of zero bytes gives an empty string.
    return std::wstring(value, size / sizeof(wchar_t) - (size >= 2 ? 1 : 0));
}

void set_value(HKEY key, const wchar_t* name, const std::optional<std::wstring>& value) {
    // Deleting is how a value that was absent before the test becomes absent again.
    if (!value) {
        RegDeleteValueW(key, name);
        return;
    }
    // The byte count must include the terminating null, hence the + 1.
    RegSetValueExW(key, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                   static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
}

}  // namespace

UserFolders::UserFolders(const std::filesystem::path& root, bool desktop_exists)
    : desktop(root / "Schreibtisch"),
      programs(root / "share" / "applications"),
      saved_(std::make_unique<Saved>()) {
    // The folders are the user's, shared by every test program that runs at the same time.
    saved_->lock = CreateMutexW(nullptr, FALSE, L"Local\\vorrin-test-user-folders");
    // A mutex belongs to the thread that acquired it, so the object must be destroyed on the
    // thread that made it.
    if (saved_->lock) WaitForSingleObject(saved_->lock, 120000);
    std::filesystem::create_directories(programs);
    if (desktop_exists) std::filesystem::create_directories(desktop);
    // Wine's shell hands every saved link to its menu builder, which would write menu entries
    // into the real home folder.
    auto overrides = platform::get_env("WINEDLLOVERRIDES");
    // Overrides already set are kept in front: "a=b" becomes "a=b;winemenubuilder.exe=d".
    saved_->no_menu_builder = std::make_unique<ScopedEnv>(
        "WINEDLLOVERRIDES", (overrides && !overrides->empty() ? *overrides + ";" : std::string()) +
                                "winemenubuilder.exe=d");
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, &saved_->key, nullptr) != ERROR_SUCCESS) {
        // The destructor takes a null key to mean that there is nothing to restore.
        saved_->key = nullptr;
        return;
    }
    // Both old values must be read before either is overwritten, or the test's own paths would be
    // restored later.
    saved_->desktop = get_value(saved_->key, L"Desktop");
    saved_->programs = get_value(saved_->key, L"Programs");
    set_value(saved_->key, L"Desktop", desktop.native());
    set_value(saved_->key, L"Programs", programs.native());
}

UserFolders::~UserFolders() {
    // Restoring comes before the mutex is released; otherwise the next test program could save
    // this test's folders as the user's own.
    if (saved_->key) {
        set_value(saved_->key, L"Desktop", saved_->desktop);
        set_value(saved_->key, L"Programs", saved_->programs);
        RegCloseKey(saved_->key);
    }
    if (saved_->lock) {
        ReleaseMutex(saved_->lock);
        CloseHandle(saved_->lock);
    }
}

}  // namespace test_support
