// A request from outside to stop: Ctrl-C and its kin. Once watched, such a request no longer
// ends the process on the spot; it is noted, and the run stops the way it chooses (an
// unattended install stops its installer and prints why).
// POSIX: SIGINT, SIGTERM and SIGHUP. Windows: the console's Ctrl-C, Ctrl-Break and close.
#pragma once

namespace platform {

// Installs the handlers, once per process.
void watch_stop_requests();
// True once a stop was requested (only after watch_stop_requests).
bool stop_requested();

}  // namespace platform
