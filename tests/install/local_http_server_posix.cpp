/*
 * Implements the test server's socket calls on POSIX descriptors, all bound to or aimed at
 * 127.0.0.1. Calls that make a socket turn failure into kNoSocket, while receive_some and
 * send_some pass the system's result through, so 0 from receive_some means the peer closed.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "install/local_http_server.h"
#include "install/loopback_address.h"

namespace testnet {

Socket listen_loopback(uint16_t& port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return kNoSocket;
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(s);
        return kNoSocket;
    }
    port = ntohs(a.sin_port);
    return s;
}

Socket accept_client(Socket listener) {
    int c = accept(static_cast<int>(listener), nullptr, nullptr);
    return c < 0 ? kNoSocket : c;
}

Socket connect_loopback(uint16_t port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return kNoSocket;
    sockaddr_in a = loopback(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return kNoSocket;
    }
    return s;
}

// After the wait, a one-byte read tells closing from sending: 0 or an error counts as closed. A
// byte that did arrive is consumed.
bool closed_within(Socket s, int ms) {
    pollfd waiting{static_cast<int>(s), POLLIN, 0};
    if (poll(&waiting, 1, ms) <= 0) return false;
    char byte;
    return recv(static_cast<int>(s), &byte, 1, 0) <= 0;
}

long receive_some(Socket s, char* buffer, size_t size) {
    return static_cast<long>(recv(static_cast<int>(s), buffer, size, 0));
}

// MSG_NOSIGNAL turns a send to a departed client into -1; otherwise SIGPIPE could end the test
// program.
long send_some(Socket s, const char* data, size_t size) {
    return static_cast<long>(send(static_cast<int>(s), data, size, MSG_NOSIGNAL));
}

void close_socket(Socket s) {
    if (s != kNoSocket) close(static_cast<int>(s));
}

}  // namespace testnet
