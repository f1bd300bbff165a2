#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace platform {

bool fail_with_system_error() {
    return fail(FailureKind::System, static_cast<uint32_t>(errno));
}

std::string system_error_text(uint32_t code) {
    std::string text = "system error " + std::to_string(code);
    const char* name = std::strerror(static_cast<int>(code));
    if (name && *name) text += " (" + std::string(name) + ")";
    return text;
}

bool is_read_only_error(uint32_t code) {
    return code == EROFS || code == EACCES || code == EPERM;
}

}  // namespace platform
