/*
 * Sets or unsets an environment variable for the life of an object and then puts the earlier state
 * back, and polls until a program has a running process or the time is up.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/env.h"
#include "platform/text.h"
#include "support/system.h"
#include "support/wait.h"

namespace test_support {

// An empty optional unsets the variable. The earlier value is read before either branch changes
// it.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(platform::get_env(name_)) {
    if (value) {
        platform::set_env(name_, *value);
    } else {
        platform::unset_env(name_);
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        platform::set_env(name_, *old_);
    } else {
        platform::unset_env(name_);
    }
}

bool wait_for_process_of(const std::filesystem::path& program, std::chrono::milliseconds timeout) {
    return wait_until([&] { return count_processes_of(program) > 0; }, timeout);
}

}  // namespace test_support
