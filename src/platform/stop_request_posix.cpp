#include <signal.h>

#include <atomic>
#include <mutex>

#include "platform/stop_request.h"

namespace platform {

namespace {

std::atomic<bool> g_stop{false};

void note_stop(int) {
    g_stop.store(true);
}

}  // namespace

void watch_stop_requests() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = note_stop;
        sigemptyset(&action.sa_mask);
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
            ::sigaction(signal_number, &action, nullptr);
    });
}

bool stop_requested() {
    return g_stop.load();
}

}  // namespace platform
