// One step of an install run, as the launcher's state keeps the step list, and the index that
// finds a step by its id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct InstallStep {
    enum class Status : int32_t { Pending = 0, Running = 1, Ended = 2 };

    std::string id;
    std::string title;
    double weight = 1.0;  // estimated seconds, at least 1
    Status status = Status::Pending;
};

// Finds the first step with an id in constant time, however many steps there are. It holds
// only positions in the list and checks each against it, and a list that changed behind its
// back (another buffer or size than it last saw) is indexed again, so it never misleads.
class StepIndex {
  public:
    // The position of the first step with this id, or -1.
    int64_t find(const std::vector<InstallStep>& steps, std::string_view id);
    // The list's last step was just appended.
    void appended(const std::vector<InstallStep>& steps);
    void clear();

  private:
    void catch_up(const std::vector<InstallStep>& steps);
    void add(const std::vector<InstallStep>& steps, size_t at);

    std::unordered_multimap<size_t, uint32_t> by_hash_;  // one entry per distinct id
    const InstallStep* seen_data_ = nullptr;
    size_t seen_size_ = 0;
};
