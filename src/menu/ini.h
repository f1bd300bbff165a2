// A line-preserving INI file (graphics.ini, launcher.ini).
#pragma once

#include <string>
#include <vector>

class IniFile {
public:
    std::vector<std::string> lines;
};
