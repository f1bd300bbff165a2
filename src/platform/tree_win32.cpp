#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/long_path_win32.h"
#include "platform/tree.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Any reparse point counts as a link: symbolic links and junctions name another place, and
// Wine reports a POSIX link as a reparse point with no tag at all. Walking into one could
// delete what lies outside the tree.
bool names_another_place(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool gone(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

namespace {

EntryInfo info_of(const WIN32_FILE_ATTRIBUTE_DATA& data) {
    if (names_another_place(data.dwFileAttributes)) return {EntryKind::Link, 0};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {EntryKind::Folder, 0};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return {EntryKind::Other, 0};
    uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return {EntryKind::File, size};
}

}  // namespace

EntryInfo entry_info(const fs::path& path) {
    // GetFileAttributesExW describes the entry itself and opens nothing, so a file that another
    // program holds open without sharing is still seen with its size.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(win32_path(path).c_str(), GetFileExInfoStandard, &data)) return {};
    return info_of(data);
}

std::optional<EntryInfo> checked_entry_info(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(win32_path(path).c_str(), GetFileExInfoStandard, &data)) {
        return info_of(data);
    }
    if (gone(GetLastError())) return EntryInfo{};
    return std::nullopt;
}

std::optional<std::vector<fs::path>> list_folder(const fs::path& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(win32_path(folder / L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<fs::path> names;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.emplace_back(std::move(name));
    } while (FindNextFileW(find, &data));
    bool ok = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    if (!ok) return std::nullopt;
    return names;
}

bool remove_tree(const fs::path& path) {
    DWORD attributes = GetFileAttributesW(win32_path(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return gone(GetLastError());
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(win32_path(path).c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link to a folder (or a junction) is removed as an empty folder: RemoveDirectoryW takes
    // the link away and never touches what it names. (Wine cannot remove a POSIX link to a
    // folder this way; the removal then fails, which is safe.)
    if (names_another_place(attributes)) {
        return (folder ? RemoveDirectoryW(win32_path(path).c_str())
                       : DeleteFileW(win32_path(path).c_str())) ||
               gone(GetLastError());
    }
    if (!folder) return DeleteFileW(win32_path(path).c_str()) || gone(GetLastError());

    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(win32_path(path / L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") names.push_back(std::move(name));
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    bool ok = true;
    for (const std::wstring& name : names)
        ok = remove_tree(path / name) && ok;
    return (RemoveDirectoryW(win32_path(path).c_str()) || gone(GetLastError())) && ok;
}

namespace {

// MOVEFILE_WRITE_THROUGH alone does not put the new name on the disk everywhere (Wine ignores
// it): the folder that holds the name is flushed after every rename.
void flush_parent(const fs::path& path) {
    fs::path folder = path.parent_path();
    flush_folder(folder.empty() ? fs::path(L".") : folder);
}

}  // namespace

bool rename_no_replace(const fs::path& from, const fs::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything holds the name.
    if (!MoveFileExW(win32_path(from).c_str(), win32_path(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return false;
    }
    flush_parent(to);
    return true;
}

bool move_replacing(const fs::path& from, const fs::path& to) {
    // Another process reading the target (another launcher, a virus scanner, the indexer) keeps
    // it from being replaced for a moment: that is waited out, for up to two seconds. A folder
    // in the target's place is no moment's matter.
    const std::wstring source = win32_path(from);
    const std::wstring target = win32_path(to);
    // MoveFileExW refuses to replace a read-only file. The new file carries the attributes it
    // is to have (copy_attributes), so the old one's mark is lifted for the move, and put back
    // when the move does not happen.
    const DWORD old_attributes = GetFileAttributesW(target.c_str());
    const bool read_only = old_attributes != INVALID_FILE_ATTRIBUTES &&
                           (old_attributes & FILE_ATTRIBUTE_READONLY) &&
                           !(old_attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (read_only) {
        SetFileAttributesW(target.c_str(), old_attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    const ULONGLONG until = GetTickCount64() + 2000;
    while (true) {
        // WRITE_THROUGH where the system honours it; the folder's flush below either way.
        if (MoveFileExW(source.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            flush_parent(to);
            return true;
        }
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(target.c_str());
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)));
        if (!held || GetTickCount64() >= until) {
            if (read_only) SetFileAttributesW(target.c_str(), old_attributes);
            return false;
        }
        Sleep(20);
    }
}

bool make_folder(const fs::path& path) {
    return CreateDirectoryW(win32_path(path).c_str(), nullptr) != 0;
}

namespace {

bool flush_file(const std::wstring& path) {
    // FlushFileBuffers needs a handle with write access, which a read-only file does not give:
    // its mark is lifted for the flush and put back.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool read_only =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (read_only) SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (read_only) SetFileAttributesW(path.c_str(), attributes);
    return ok;
}

}  // namespace

bool flush_folder(const fs::path& folder) {
    // NTFS (and Wine, with an fsync of the folder) flushes a folder's entries through a handle
    // to it; a file system that cannot has nothing more to offer.
    HANDLE handle = CreateFileW(win32_path(folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(handle);
        CloseHandle(handle);
    }
    return true;
}

bool flush_tree(const fs::path& path) {
    const std::wstring native = win32_path(path);
    DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (names_another_place(attributes)) return true;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return (attributes & FILE_ATTRIBUTE_DEVICE) || flush_file(native);
    }
    auto names = list_folder(path);
    if (!names) return false;
    for (const fs::path& name : *names) {
        if (!flush_tree(path / name)) return false;
    }
    return flush_folder(path);
}

bool copy_attributes(const fs::path& from, const fs::path& to) {
    constexpr DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    DWORD attributes = GetFileAttributesW(win32_path(from).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    attributes &= kept;
    return SetFileAttributesW(win32_path(to).c_str(),
                              attributes ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
}

bool write_new_file(const fs::path& path, std::span<const uint8_t> bytes) {
    HANDLE file = CreateFileW(win32_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD wrote = 0;
        // WriteFile takes a 32-bit count.
        DWORD want = static_cast<DWORD>(std::min<size_t>(size_t{1} << 30, bytes.size() - done));
        ok = WriteFile(file, bytes.data() + done, want, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    ok = ok && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    if (!ok) DeleteFileW(win32_path(path).c_str());
    return ok;
}

fs::path folder_link_target(const fs::path& path) {
    // MinGW's std::filesystem does not report a junction or a folder's symbolic link as a link:
    // the attributes do.
    const DWORD attributes = GetFileAttributesW(win32_path(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !names_another_place(attributes) ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    // Opening without FILE_FLAG_OPEN_REPARSE_POINT goes through every link to the folder itself.
    HANDLE folder = CreateFileW(win32_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return {};
    const fs::path name = final_path_name(folder);
    BY_HANDLE_FILE_INFORMATION info;
    const bool is_folder = GetFileInformationByHandle(folder, &info) &&
                           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(folder);
    if (!is_folder) return {};
    return name;
}

bool copy_link(const fs::path&, const fs::path&) {
    // A symbolic link takes a right that a player may not have (developer mode or an
    // administrator), and Wine makes something else in its place: the caller changes nothing.
    return false;
}

}  // namespace platform
