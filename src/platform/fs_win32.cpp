#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "platform/error.h"
#include "platform/fs.h"
#include "platform/long_path_win32.h"
#include "platform/text.h"
#include "platform/tree.h"

namespace platform {

std::filesystem::path own_executable_path() {
    // GetModuleFileNameW cuts the path to the buffer and answers its size when it did: grow the
    // buffer until the answer is shorter. A path cut short would place every folder wrongly.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) return {};  // longer than any Windows path
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE h) {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = h;
    }
    bool close() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }

  private:
    HANDLE h_;
};

// ReadFile and WriteFile take 32-bit counts: large buffers go in slices.
constexpr size_t kSlice = 1u << 30;

}  // namespace

bool read_file(const std::filesystem::path& path, size_t max_bytes, std::vector<uint8_t>& out) {
    out.clear();
    // Wine opens a POSIX FIFO for reading with a blocking open: the launcher would hang until
    // something writes into it. A handle for attributes only opens nothing, so only a file on a
    // disk is opened for reading.
    {
        Handle probe(CreateFileW(win32_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!probe.valid()) return fail_with_system_error();
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileType(probe.get()) != FILE_TYPE_DISK ||
            !GetFileInformationByHandle(probe.get(), &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return fail(FailureKind::System, ERROR_INVALID_FUNCTION);
        }
    }
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open, so only files get this far.
    // Sharing delete lets another launcher replace the file meanwhile: this read keeps the old.
    Handle file(CreateFileW(win32_path(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return fail_with_system_error();
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return fail(FailureKind::System, ERROR_INVALID_FUNCTION);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return fail_with_system_error();
    if (size.QuadPart < 0) return fail(FailureKind::System, ERROR_INVALID_DATA);
    if (static_cast<uint64_t>(size.QuadPart) > max_bytes) return fail(FailureKind::TooLarge);
    // Only the size seen is read: a file that grows meanwhile cannot push past the limit.
    out.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < out.size()) {
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min(kSlice, out.size() - done));
        if (!ReadFile(file.get(), out.data() + done, want, &got, nullptr)) {
            fail_with_system_error();
            out.clear();
            return false;
        }
        if (got == 0) break;
        done += got;
    }
    out.resize(done);
    return true;
}

bool last_failure_is_missing() {
    const Failure& f = last_failure();
    return f.kind == FailureKind::System &&
           (f.code == ERROR_FILE_NOT_FOUND || f.code == ERROR_PATH_NOT_FOUND);
}

namespace {

// The file a replace writes: `path` itself, or through a link the regular file it names (Wine
// shows a POSIX link to a file as a plain file, so the name is always asked of an open handle).
// Empty when something else holds the name: a folder, a device or pipe (Wine's FIFO), a link to
// one. `existed` says whether there are attributes to keep.
std::filesystem::path replace_target(const std::filesystem::path& path, bool& existed) {
    existed = false;
    const std::wstring native = win32_path(path);
    // Attributes only: opens a file another program holds without sharing, and no device.
    Handle file(CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        const bool nothing = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
                             GetFileAttributesW(native.c_str()) == INVALID_FILE_ATTRIBUTES;
        if (nothing) return path;
        // Held without sharing by another program: the move waits it out, where it is.
        const DWORD attributes = GetFileAttributesW(native.c_str());
        if (error == ERROR_SHARING_VIOLATION && attributes != INVALID_FILE_ATTRIBUTES &&
            !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            existed = true;
            return path;
        }
        fail(FailureKind::System, error);
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fail(FailureKind::System, ERROR_INVALID_FUNCTION);
        return {};
    }
    existed = true;
    if (std::filesystem::path final_name = final_path_name(file.get()); !final_name.empty())
        return final_name;
    // No name to be had: a plain file is replaced where it is; a link is not guessed at.
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        fail(FailureKind::System, ERROR_INVALID_FUNCTION);
        return {};
    }
    return path;
}

}  // namespace

bool replace_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    bool existed = false;
    const std::filesystem::path target = replace_target(path, existed);
    if (target.empty()) return false;
    // A new file under a name nobody else's temporary holds, then one move over the old one
    // (REPLACE_EXISTING | WRITE_THROUGH: a power loss right after cannot bring it back).
    const std::filesystem::path temp = write_temporary_beside(target, bytes);
    if (temp.empty()) return false;
    // The new file takes the old one's attributes (a read-only file stays read-only).
    if ((!existed || copy_attributes(target, temp)) && move_replacing(temp, target)) return true;
    SetFileAttributesW(win32_path(temp).c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(win32_path(temp).c_str());
    return false;
}

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(win32_path(path).c_str(), wide_mode.c_str());
}

}  // namespace platform
