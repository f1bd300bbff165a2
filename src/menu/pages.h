// The rows of the current page.
#pragma once

#include <string>

struct MenuRow {
    std::string label;
    std::string value;
    bool adjustable = false;
};
