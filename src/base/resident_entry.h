// A resident slot of the save: a row of the avatar target page.
#pragma once

#include <cstdint>
#include <string>

struct ResidentEntry {
    int32_t slot = 0;
    std::string name;
};
