#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/tree.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A reparse point that names another place: a symbolic link or a junction. Other reparse
// points (cloud placeholders, deduplicated files) hold their own data and count as what they are.
bool names_another_place(const fs::path& path, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return true;  // unknown: never walk into it
    FindClose(find);
    return data.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
           data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

bool gone(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

EntryInfo entry_info(const fs::path& path) {
    // GetFileAttributesExW describes the entry itself and opens nothing, so a file that another
    // program holds open without sharing is still seen with its size.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return {};
    if (names_another_place(path, data.dwFileAttributes)) return {EntryKind::Link, 0};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {EntryKind::Folder, 0};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return {EntryKind::Other, 0};
    uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return {EntryKind::File, size};
}

bool remove_tree(const fs::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return gone(GetLastError());
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link to a folder (or a junction) is removed as an empty folder: RemoveDirectoryW takes
    // the link away and never touches what it names.
    if (names_another_place(path, attributes)) {
        return (folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())) ||
               gone(GetLastError());
    }
    if (!folder) return DeleteFileW(path.c_str()) || gone(GetLastError());

    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path / L"*").c_str(), &data);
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
    return (RemoveDirectoryW(path.c_str()) || gone(GetLastError())) && ok;
}

bool rename_no_replace(const fs::path& from, const fs::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything holds the name.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool move_replacing(const fs::path& from, const fs::path& to) {
    // WRITE_THROUGH: returns once the rename is on the disk.
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool write_new_file(const fs::path& path, std::span<const uint8_t> bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
    if (!ok) DeleteFileW(path.c_str());
    return ok;
}

bool copy_link(const fs::path&, const fs::path&) {
    return false;
}

}  // namespace platform
