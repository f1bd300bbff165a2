#include <windows.h>

#include <atomic>
#include <mutex>

#include "platform/stop_request.h"

namespace platform {

namespace {

std::atomic<bool> g_stop{false};

// Runs on a thread the system makes for it. TRUE: handled, the process is not ended for Ctrl-C
// or Ctrl-Break; a console that closes ends it after the handlers all the same, so that one
// waits a moment for the run to stop.
BOOL WINAPI note_stop(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            g_stop.store(true);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            g_stop.store(true);
            Sleep(2000);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void watch_stop_requests() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A GUI program started from a console is not attached to it, so its Ctrl-C would
        // not reach us; the standard handles it was given stay as they are.
        AttachConsole(ATTACH_PARENT_PROCESS);
        SetConsoleCtrlHandler(note_stop, TRUE);
    });
}

bool stop_requested() {
    return g_stop.load();
}

}  // namespace platform
