#include <atomic>
#include <string>

#include "platform/process.h"
#include "platform/tree.h"

namespace platform {

std::filesystem::path temporary_name_for(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::string suffix = ".";
    suffix += std::to_string(current_process_id());
    suffix += '.';
    suffix += std::to_string(counter.fetch_add(1));
    suffix += ".tmp";
    std::filesystem::path temp = target;
    temp += suffix;
    return temp;
}

}  // namespace platform
