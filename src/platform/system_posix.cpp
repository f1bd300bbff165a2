#include <unistd.h>

#include <string_view>

#include "platform/env.h"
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

std::vector<std::filesystem::path> fallback_font_candidates() {
    // Debian's fonts-wqy-microhei, fonts-wqy-zenhei and fonts-noto-cjk.
    return {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
            "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
}

// [SECTION] System folder and the zip unpacker

namespace {
constexpr const char* kUnpackTool = "bsdtar";
}

std::filesystem::path system_folder() {
    std::string search = get_env("PATH").value_or("/usr/bin:/bin");
    std::string_view rest = search;
    while (true) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        // An empty element would mean the current folder, which is no system folder.
        if (!dir.empty() && dir.front() == '/') {
            std::filesystem::path candidate = std::filesystem::path(dir) / kUnpackTool;
            if (access(candidate.c_str(), X_OK) == 0) return std::filesystem::path(dir);
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

std::filesystem::path unpack_tool_path() {
    std::filesystem::path folder = system_folder();
    if (folder.empty()) return {};
    return folder / kUnpackTool;
}

}  // namespace platform
