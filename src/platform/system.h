// What the launcher takes from the system it runs on.
#pragma once

#include <filesystem>
#include <vector>

namespace platform {

// System font files to fall back on when the installation brings no font, in the order tried.
std::vector<std::filesystem::path> system_font_candidates();

}  // namespace platform
