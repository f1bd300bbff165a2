#include "platform/memory.h"

namespace platform {

// The Windows heap decommits large freed blocks itself.
void release_free_memory() {}

}  // namespace platform
