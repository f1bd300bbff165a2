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

bool replace_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    // A new file under a name nobody else's temporary holds, then one move over the old one
    // (REPLACE_EXISTING | WRITE_THROUGH: a power loss right after cannot bring it back).
    const std::filesystem::path temp = write_temporary_beside(path, bytes);
    if (temp.empty()) return false;
    // The new file takes the old one's attributes (a read-only file stays read-only).
    const bool existed = GetFileAttributesW(win32_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    if ((!existed || copy_attributes(path, temp)) && move_replacing(temp, path)) return true;
    SetFileAttributesW(win32_path(temp).c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(win32_path(temp).c_str());
    return false;
}

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(win32_path(path).c_str(), wide_mode.c_str());
}

}  // namespace platform
