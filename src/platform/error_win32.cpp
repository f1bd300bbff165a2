#include <windows.h>

#include "platform/error.h"

namespace platform {

bool fail_with_system_error() {
    return fail(FailureKind::System, GetLastError());
}

}  // namespace platform
