#include "platform/error.h"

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

}  // namespace platform
