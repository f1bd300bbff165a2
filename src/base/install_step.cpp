/*
 * Finds steps by id through a map from id hashes to list positions, confirming each candidate
 * against the list itself. Lookups first bring the map level with the list; appends update it at
 * once.
 */
#include "base/install_step.h"

#include <functional>

namespace {

size_t id_hash(std::string_view id) {
    return std::hash<std::string_view>{}(id);
}

}  // namespace

void StepIndex::clear() {
    by_hash_.clear();
    seen_data_ = nullptr;
    seen_size_ = 0;
}

void StepIndex::add(const std::vector<InstallStep>& steps, size_t at) {
    const std::string& id = steps[at].id;
    const size_t hash = id_hash(id);
    auto [first, last] = by_hash_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (steps[it->second].id == id) return;  // an earlier step has this id: it stays first
    }
    by_hash_.emplace(hash, static_cast<uint32_t>(at));
}

void StepIndex::catch_up(const std::vector<InstallStep>& steps) {
    if (steps.data() == seen_data_ && steps.size() == seen_size_) return;
    // A shrunk or moved list makes stored positions doubtful, so indexing restarts from 0; growth
    // within one buffer, say from 3 to 5 steps, adds only positions 3 and 4.
    if (steps.size() < seen_size_ || (steps.data() != seen_data_ && seen_size_ > 0)) {
        by_hash_.clear();
        seen_size_ = 0;
    }
    for (size_t i = seen_size_; i < steps.size(); ++i)
        add(steps, i);
    seen_data_ = steps.data();
    seen_size_ = steps.size();
}

int64_t StepIndex::find(const std::vector<InstallStep>& steps, std::string_view id) {
    catch_up(steps);
    auto [first, last] = by_hash_.equal_range(id_hash(id));
    for (auto it = first; it != last; ++it) {
        if (steps[it->second].id == id) return it->second;
    }
    return -1;
}

void StepIndex::appended(const std::vector<InstallStep>& steps) {
    // One more step leaves earlier positions valid even if the append moved the buffer, which
    // catch_up would answer with a full rebuild.
    if (steps.size() == seen_size_ + 1) {
        add(steps, steps.size() - 1);
        seen_data_ = steps.data();
        seen_size_ = steps.size();
    } else {
        catch_up(steps);
    }
}
