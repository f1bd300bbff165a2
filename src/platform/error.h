// Why the last call of the platform layer on this thread failed, kept as SDL keeps its error: a
// call that fails returns false (or an empty value) and leaves its reason here; a call that
// succeeds leaves what was there.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class FailureKind : uint8_t {
    None,
    System,     // the system refused; `code` says why
    TooLarge,   // a file over the size the caller allowed
    TooSlow,    // a download slower on average than the caller allowed
    Refused,    // a download address (or a redirect) that is not https
    Cancelled,  // the caller stopped it
};

struct Failure {
    FailureKind kind = FailureKind::None;
    // The system's own number: an HRESULT or GetLastError value on Windows, errno on POSIX (a
    // download gives the urlmon code nearest to what went wrong, so both builds say the same).
    uint32_t code = 0;
};

// This thread's last failure.
const Failure& last_failure();

// Stores the reason and returns false, for `return fail(...)`.
bool fail(FailureKind kind, uint32_t code = 0);
// The same with the system's last error (GetLastError on Windows, errno elsewhere).
bool fail_with_system_error();

// A system error code as the user reads it: "Windows error 2" on Windows; on POSIX the errno
// with its name, "system error 8 (Exec format error)".
std::string system_error_text(uint32_t code);
// True for the codes that mean the place cannot be written: a read-only file system or no right
// to write there.
bool is_read_only_error(uint32_t code);

}  // namespace platform
