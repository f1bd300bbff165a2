#include <cerrno>

#include "platform/error.h"

namespace platform {

bool fail_with_system_error() {
    return fail(FailureKind::System, static_cast<uint32_t>(errno));
}

}  // namespace platform
