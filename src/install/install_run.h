// One weighted step of an install plan.
#pragma once

#include <string>

struct InstallStep {
    std::string id;
    std::string label;
    double weight = 0;
};
