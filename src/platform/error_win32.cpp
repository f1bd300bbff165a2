#include <windows.h>

#include "platform/error.h"

namespace platform {

bool fail_with_system_error() {
    return fail(FailureKind::System, GetLastError());
}

std::string system_error_text(uint32_t code) {
    return "Windows error " + std::to_string(code);
}

bool is_read_only_error(uint32_t code) {
    return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT;
}

}  // namespace platform
