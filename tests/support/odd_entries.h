// Entries a player's folder can hold in a file's place, made for a test: a link to a device, a
// FIFO, a link to a file elsewhere, a link to nothing; and a file this process cannot read.
// On POSIX they are made directly. The Windows build makes them only under Wine, with the
// system's own ln and mkfifo on the Unix path of the entry (Wine starts Unix programs); on
// Windows itself the maker says why it cannot.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <functional>
#include <vector>

#include "support/wait.h"
#else
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace test_support {

enum class OddEntry { LinkToDevice, Fifo, LinkToFile, LinkToNothing };

#ifdef _WIN32
// The Unix name Wine gives a Windows path; nullopt outside Wine.
inline std::optional<std::string> wine_unix_name(const std::filesystem::path& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return std::nullopt;
    char* name = convert(std::filesystem::absolute(path).c_str());
    if (!name) return std::nullopt;
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Whether Windows sees anything at `at`: Wine answers "invalid parameter", not "not found",
// for a FIFO or a device, and can neither remove nor walk past them itself.
inline bool wine_sees_entry(const std::filesystem::path& at) {
    if (GetFileAttributesW(at.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// Starts a Unix program under Wine and waits until `done` holds: Wine neither waits for a Unix
// program nor knows its exit code, so the entry itself is the answer.
inline bool run_unix(const std::wstring& program, const std::vector<std::string>& args,
                     const std::function<bool()>& done) {
    std::wstring command = L"\"" + program + L"\"";
    for (const std::string& arg : args)
        command += L" \"" + std::filesystem::path(arg).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return wait_until(done, std::chrono::seconds(10));
}
#endif

// One such entry, removed again with the object (under Wine by the system's rm: Windows cannot).
class OddEntryHere {
  public:
    // `target`: the file a LinkToFile names.
    OddEntryHere(OddEntry entry, const std::filesystem::path& at,
                 const std::filesystem::path& target = {})
        : at_(at) {
        why_not_ = make(entry, target);
    }
    ~OddEntryHere() {
        if (why_not_) return;
#ifdef _WIN32
        if (std::optional<std::string> name = wine_unix_name(at_))
            run_unix(L"Z:\\bin\\rm", {"-f", *name}, [&] { return !wine_sees_entry(at_); });
#else
        std::error_code ec;
        std::filesystem::remove(at_, ec);
#endif
    }
    OddEntryHere(const OddEntryHere&) = delete;
    OddEntryHere& operator=(const OddEntryHere&) = delete;

    // Nullopt when made, else why not.
    const std::optional<std::string>& why_not() const {
        return why_not_;
    }

  private:
    std::optional<std::string> make(OddEntry entry, const std::filesystem::path& target) {
#ifdef _WIN32
        std::optional<std::string> unix_at = wine_unix_name(at_);
        if (!unix_at) return "no Unix entries outside Wine";
        std::optional<std::string> unix_target =
            target.empty() ? std::optional<std::string>("") : wine_unix_name(target);
        if (!unix_target) return "no Unix name for the target";
        std::wstring program = L"Z:\\bin\\ln";
        std::vector<std::string> args;
        switch (entry) {
            case OddEntry::LinkToDevice:
                args = {"-s", "/dev/zero", *unix_at};
                break;
            case OddEntry::Fifo:
                program = L"Z:\\usr\\bin\\mkfifo";
                args = {*unix_at};
                break;
            case OddEntry::LinkToFile:
                args = {"-s", *unix_target, *unix_at};
                break;
            case OddEntry::LinkToNothing:
                // Wine answers "not found" for it, as for no entry at all: nothing to tell apart.
                return "Wine shows a link to nothing as no entry";
        }
        if (!run_unix(program, args, [&] { return wine_sees_entry(at_); }))
            return "the Unix program did not make it";
        return std::nullopt;
#else
        std::error_code ec;
        switch (entry) {
            case OddEntry::LinkToDevice:
                std::filesystem::create_symlink("/dev/zero", at_, ec);
                break;
            case OddEntry::Fifo:
                if (mkfifo(at_.c_str(), 0600) != 0) return "no FIFO here";
                break;
            case OddEntry::LinkToFile:
                std::filesystem::create_symlink(target, at_, ec);
                break;
            case OddEntry::LinkToNothing:
                std::filesystem::create_symlink(at_.parent_path() / "nothing here", at_, ec);
                break;
        }
        if (ec) return "no links here: " + ec.message();
        return std::nullopt;
#endif
    }

    std::filesystem::path at_;
    std::optional<std::string> why_not_;
};

// The file cannot be opened for reading by this process for the life of the object. POSIX: no
// permission bits, and on this thread no override of them (root has it otherwise). Windows:
// another program holds it open without sharing.
class UnreadableFile {
  public:
    explicit UnreadableFile(const std::filesystem::path& file) : file_(file) {
#ifdef _WIN32
        handle_ = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        active_ = handle_ != INVALID_HANDLE_VALUE;
#else
        struct stat st {};
        active_ = stat(file.c_str(), &st) == 0 && chmod(file.c_str(), 0) == 0;
        mode_ = st.st_mode & 07777;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (active_ && syscall(SYS_capget, &header_, caps_) == 0) {
            __user_cap_data_struct lowered[2] = {caps_[0], caps_[1]};
            lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
        }
#endif
    }
    ~UnreadableFile() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
        if (lowered_) syscall(SYS_capset, &header_, caps_);
        if (active_) chmod(file_.c_str(), mode_);
#endif
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    // True when an open for reading really fails now.
    bool active() const {
        if (!active_) return false;
#ifdef _WIN32
        HANDLE h = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        return h == INVALID_HANDLE_VALUE;
#else
        int fd = open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
        return fd < 0;
#endif
    }

  private:
    std::filesystem::path file_;
    bool active_ = false;
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    mode_t mode_ = 0;
    bool lowered_ = false;
    __user_cap_header_struct header_{};
    __user_cap_data_struct caps_[2]{};
#endif
};

}  // namespace test_support
