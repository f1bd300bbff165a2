/*
 * Implements the same socket calls on Winsock, translating between SOCKET handles and the shared
 * Socket type. The two calls that can come first, listen_loopback and connect_loopback, start
 * Winsock through started(); the others work on a socket one of them led to.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "install/local_http_server.h"
#include "install/loopback_address.h"

namespace testnet {

namespace {
// The static is initialised once, even with several threads calling, so WSAStartup runs a single
// time and its result is remembered, failure included.
bool started() {
    static bool ok = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
}

Socket wrap(SOCKET s) {
    return s == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(s);
}
}  // namespace

Socket listen_loopback(uint16_t& port) {
    if (!started()) return kNoSocket;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return kNoSocket;
    sockaddr_in a = loopback(0);
    int len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        closesocket(s);
        return kNoSocket;
    }
    port = ntohs(a.sin_port);
    return wrap(s);
}

Socket accept_client(Socket listener) {
    return wrap(accept(static_cast<SOCKET>(listener), nullptr, nullptr));
}

Socket connect_loopback(uint16_t port) {
    if (!started()) return kNoSocket;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return kNoSocket;
    sockaddr_in a = loopback(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        return kNoSocket;
    }
    return wrap(s);
}

// Select takes its timeout in seconds and microseconds: 1500 ms becomes 1 s and 500000 us. Its
// first argument is ignored by Winsock. As on POSIX, a byte that arrives is consumed.
bool closed_within(Socket s, int ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(s), &readable);
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) return false;
    char byte;
    return recv(static_cast<SOCKET>(s), &byte, 1, 0) <= 0;
}

long receive_some(Socket s, char* buffer, size_t size) {
    return recv(static_cast<SOCKET>(s), buffer, static_cast<int>(size), 0);
}

long send_some(Socket s, const char* data, size_t size) {
    return send(static_cast<SOCKET>(s), data, static_cast<int>(size), 0);
}

void close_socket(Socket s) {
    if (s != kNoSocket) closesocket(static_cast<SOCKET>(s));
}

}  // namespace testnet
