#include "platform/error.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {
thread_local Failure t_failure;
}  // namespace

const Failure& last_failure() {
    return t_failure;
}

bool fail(FailureKind kind, uint32_t code) {
    t_failure = Failure{kind, code};
    return false;
}

bool fail_with_system_error() {
#ifdef _WIN32
    return fail(FailureKind::System, GetLastError());
#else
    return fail(FailureKind::System, static_cast<uint32_t>(errno));
#endif
}

}  // namespace platform
