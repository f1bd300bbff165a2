// Alone in its file, so that the test programs can link their own in its place.
#include "platform/download.h"

namespace platform {

bool plain_http_allowed() {
    return false;
}

}  // namespace platform
