// Linked only into the test programs whose download tests use the plain-http server on
// 127.0.0.1: it takes the place of the launcher's own, which allows https alone.
#include "platform/download.h"

namespace platform {

bool plain_http_allowed() {
    return true;
}

}  // namespace platform
