// 127.0.0.1 with a port, for both socket layers of the test server: included after their own
// socket headers (winsock2.h, or netinet/in.h and arpa/inet.h).
#pragma once

#include <cstdint>

namespace testnet {

inline sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace testnet
