// What the display server the window will open on offers, asked before any window exists.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The extension names of the X server named by DISPLAY, through the system's libX11 (loaded
// only for this and dropped again; SDL's X11 driver loads the same library). None when there is
// no X here or the server cannot be reached. Windows: always none.
std::optional<std::vector<std::string>> x_server_extensions();

}  // namespace platform
