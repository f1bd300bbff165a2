// A tiny HTTP server on 127.0.0.1, on a free port, in a thread of the test program. It serves
// byte strings by path, one request per connection, and counts the requests per path. Unknown
// paths get 404. Works the same in the Windows test program under Wine.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

using Socket = intptr_t;
inline constexpr Socket kNoSocket = -1;

// The socket calls, one file per OS.
Socket listen_loopback(uint16_t& port);
Socket accept_client(Socket listener);
Socket connect_loopback(uint16_t port);
long receive_some(Socket s, char* buffer, size_t size);
// Waits up to ms for the peer to close (or send); true when it has closed.
bool closed_within(Socket s, int ms);
long send_some(Socket s, const char* data, size_t size);
void close_socket(Socket s);

}  // namespace testnet

class LocalHttpServer {
  public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool listening() const { return listener_ != testnet::kNoSocket; }
    uint16_t port() const { return port_; }
    std::string url(const std::string& path) const;

    void serve(const std::string& path, std::string body);
    // Announces the whole length, sends half of the body and closes the connection.
    void serve_cut_short(const std::string& path, std::string body);
    // Sends the body `chunk` bytes at a time, one piece every `interval_ms`; a chunk of 0 sends
    // the head and then nothing (a stalled server) until the client goes or the server ends.
    void serve_trickle(const std::string& path, std::string body, size_t chunk, int interval_ms);
    // Sends the body without announcing its length (it ends when the connection closes).
    void serve_unannounced(const std::string& path, std::string body);
    // Answers 302 with this Location.
    void serve_redirect(const std::string& path, std::string location);
    int hits(const std::string& path) const;

  private:
    struct Route {
        std::string body;
        bool cut_short = false;
        bool unannounced = false;
        size_t chunk = 0;      // trickle: bytes a piece
        int interval_ms = 0;   // trickle: 0 = all at once
        std::string location;  // redirect
    };
    void trickle(testnet::Socket client, const Route& route);
    void run();
    void answer(testnet::Socket client);

    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> hits_;
    std::atomic<bool> stopping_{false};
    testnet::Socket listener_ = testnet::kNoSocket;
    uint16_t port_ = 0;
    std::thread thread_;
    std::vector<std::thread> answering_;  // one per connection: a slow one holds up no other
};

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
uint16_t closed_loopback_port();
