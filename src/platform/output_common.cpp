/*
 * Prints text made terminal-safe, flushing each time so that a continued line shows before its
 * newline comes.
 */
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "platform/text.h"

namespace platform {

void print_line(std::string_view line, bool continues) {
    const std::string safe = terminal_safe(line);
    std::fwrite(safe.data(), 1, safe.size(), stdout);
    if (!continues) std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace platform
