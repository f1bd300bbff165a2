/*
 * Picks temporary names beside a target and writes new files under them, leaving the rename to the
 * caller.
 */
#include <atomic>
#include <string>

#include "platform/process.h"
#include "platform/tree.h"

namespace platform {

std::filesystem::path temporary_name_for(const std::filesystem::path& target) {
    // One counter for all threads: the atomic step gives each call its own number.
    static std::atomic<unsigned> counter{0};
    std::string suffix = ".";
    suffix += std::to_string(current_process_id());
    suffix += '.';
    suffix += std::to_string(counter.fetch_add(1));
    suffix += ".tmp";
    std::filesystem::path temp = target;
    // Appends to the file name itself, where / would add a path level: "a.dat" becomes
    // "a.dat.42.0.tmp" in process 42.
    temp += suffix;
    return temp;
}

std::filesystem::path write_temporary_beside(const std::filesystem::path& target,
                                             std::span<const uint8_t> bytes) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temp = temporary_name_for(target);
        if (write_new_file(temp, bytes)) return temp;
        // Nothing there: the write itself failed, and another name would fail the same way.
        if (entry_info(temp).kind == EntryKind::Missing) return {};
    }
    return {};
}

}  // namespace platform
