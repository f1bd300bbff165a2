#include "platform/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void release_free_memory() {
#if defined(__GLIBC__)
    // glibc keeps freed heap pages below its top mapped; a decoded picture freed early would
    // stay resident for the whole run.
    malloc_trim(0);
#endif
}

}  // namespace platform
