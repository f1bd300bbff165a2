#include "platform/system.h"

namespace platform {

std::vector<std::filesystem::path> system_font_candidates() {
    // Debian's fonts-dejavu-core first, then the same font and two common sans fonts where other
    // distributions put them.
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/TTF/DejaVuSans.ttf",
            "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
            "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
            "/usr/share/fonts/truetype/freefont/FreeSans.ttf"};
}

}  // namespace platform
