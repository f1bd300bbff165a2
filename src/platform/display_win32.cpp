#include "platform/display.h"

namespace platform {

std::optional<std::vector<std::string>> x_server_extensions() {
    return std::nullopt;
}

}  // namespace platform
