#include <atomic>
#include <chrono>
#include <thread>

#include "platform/env.h"
#include "platform/text.h"
#include "support/system.h"

namespace test_support {

TempTree::TempTree(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        root_ = std::filesystem::temp_directory_path(ec) /
                platform::utf8_to_path("vorrin-" + name + "-" + std::to_string(stamp) + "-" +
                                       std::to_string(counter++));
        if (std::filesystem::create_directories(root_, ec)) break;
    }
}

TempTree::~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::filesystem::path TempTree::operator/(const std::string& relative) const {
    return root_ / platform::utf8_to_path(relative);
}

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
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (count_processes_of(program) > 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace test_support
