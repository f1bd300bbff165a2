// The process's memory as the system sees it.
#pragma once

namespace platform {

// Hands the allocator's free pages back to the system (after large buffers, such as decoded
// pictures, were freed). Where the allocator does this by itself, nothing.
void release_free_memory();

}  // namespace platform
