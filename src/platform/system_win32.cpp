#include "platform/system.h"

namespace platform {

std::vector<std::filesystem::path> system_font_candidates() {
    return {std::filesystem::path(L"C:/Windows/Fonts/bahnschrift.ttf"),
            std::filesystem::path(L"C:/Windows/Fonts/segoeui.ttf")};
}

}  // namespace platform
