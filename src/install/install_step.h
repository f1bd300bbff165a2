// One step of an install run, as the launcher's state keeps the step list.
#pragma once

#include <cstdint>
#include <string>

struct InstallStep {
    enum class Status : int32_t { Pending = 0, Running = 1, Ended = 2 };

    std::string id;
    std::string title;
    double weight = 1.0;  // estimated seconds, at least 1
    Status status = Status::Pending;
};
