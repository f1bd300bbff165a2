// The platform's own side of set_file_copied_hook.
#pragma once

#include <cstdint>

namespace platform {

void note_file_copied(uint64_t bytes);

}  // namespace platform
