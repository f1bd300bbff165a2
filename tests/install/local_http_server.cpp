/*
 * Serves prepared replies over HTTP on the loopback address, so that downloads can be tested
 * without a network. The constructor opens the listener and starts a thread that accepts clients,
 * and each client is answered on a thread of its own. The serve functions fill a table of routes
 * by path, which the answering threads read under the same mutex that guards the hit counts. The
 * destructor stops the accepting thread first, then waits for the answers still under way.
 */
#include "install/local_http_server.h"

#include <algorithm>
#include <chrono>

namespace {

// One send may take only part of the data, so it goes on from where the last one stopped. False
// means the client can't be reached any more; an empty block succeeds at once.
bool send_all(testnet::Socket s, const char* data, size_t size) {
    while (size > 0) {
        long n = testnet::send_some(s, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
    listener_ = testnet::listen_loopback(port_);
    // Started last, since run() uses listener_. Without a listener there is no thread, and the
    // destructor returns early on the same condition.
    if (listening()) thread_ = std::thread([this] { run(); });
}

LocalHttpServer::~LocalHttpServer() {
    if (!listening()) return;
    // Has to be set before the connection below, or run() could take that connection for a real
    // client and block in accept again.
    stopping_ = true;
    // Wakes the blocked accept; the loop then sees stopping_.
    testnet::close_socket(testnet::connect_loopback(port_));
    thread_.join();
    // Only run() adds to answering_, so after the join above the list no longer changes and needs
    // no lock. Trickling answers see stopping_ and end early.
    for (std::thread& t : answering_)
        t.join();
    testnet::close_socket(listener_);
}

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// A later call for the same path replaces the route. A reply already under way keeps its own copy.
void LocalHttpServer::serve(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    routes_[path] = Route{std::move(body), false};
}

void LocalHttpServer::serve_cut_short(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    routes_[path] = Route{std::move(body), true};
}

void LocalHttpServer::serve_trickle(const std::string& path, std::string body, size_t chunk,
                                    int interval_ms) {
    std::lock_guard lock(mutex_);
    Route route;
    route.body = std::move(body);
    route.chunk = chunk;
    // At least 1, because answer() picks the slow way by an interval above 0; with 0 the body
    // would go out in one go. A chunk of 0 is allowed and sends the headers, then nothing more.
    route.interval_ms = interval_ms < 1 ? 1 : interval_ms;
    routes_[path] = std::move(route);
}

void LocalHttpServer::serve_unannounced(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    Route route;
    route.body = std::move(body);
    route.unannounced = true;
    routes_[path] = std::move(route);
}

void LocalHttpServer::serve_redirect(const std::string& path, std::string location) {
    std::lock_guard lock(mutex_);
    Route route;
    route.location = std::move(location);
    routes_[path] = std::move(route);
}

// The server's own pace: a piece, then a pause, until the body is sent, the client has gone
// or the server ends. A stalled one gives up after a minute.
void LocalHttpServer::trickle(testnet::Socket client, const Route& route) {
    // The minute covers the whole reply, not each pause. With 10 bytes and a chunk of 4, the
    // pieces are 4, 4 and 2.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    size_t sent = 0;
    while (!stopping_ && std::chrono::steady_clock::now() < give_up) {
        if (route.chunk > 0) {
            if (sent >= route.body.size()) return;
            size_t n = std::min(route.chunk, route.body.size() - sent);
            if (!send_all(client, route.body.data() + sent, n)) return;
            sent += n;
        }
        // Doubles as the pause between pieces and as the check for a client that has gone.
        if (testnet::closed_within(client, route.interval_ms)) return;
    }
}

int LocalHttpServer::hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

void LocalHttpServer::run() {
    while (true) {
        testnet::Socket client = testnet::accept_client(listener_);
        // Checked before the socket is looked at, because the connection that wakes accept at the
        // end must not be answered.
        if (stopping_) {
            testnet::close_socket(client);
            return;
        }
        if (client == testnet::kNoSocket) return;
        // The socket is captured by value, as the variable ends with this turn of the loop. The
        // thread closes it, so answer() can return anywhere without doing so.
        answering_.emplace_back([this, client] {
            answer(client);
            testnet::close_socket(client);
        });
    }
}

void LocalHttpServer::answer(testnet::Socket client) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        long n = testnet::receive_some(client, buffer, sizeof buffer);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    // "GET /path HTTP/1.1"
    size_t start = request.find(' ');
    // A missing first space is passed on as npos; adding 1 to it would wrap to 0 and search from
    // the start. For "GET /a HTTP/1.1" start is 3 and end is 6, which gives "/a".
    size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    std::string path = end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);

    Route route;
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        // Counted before the lookup, so paths that get a 404 have hits too.
        ++hits_[path];
        auto it = routes_.find(path);
        if (it != routes_.end()) {
            // Copied so that the lock is free while sending; a slow reply would otherwise hold up
            // the other answers and the serve calls.
            route = it->second;
            found = true;
        }
    }
    if (!found) {
        std::string reply =
            "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        send_all(client, reply.data(), reply.size());
        return;
    }
    if (!route.location.empty()) {
        std::string reply = "HTTP/1.1 302 Found\r\nLocation: " + route.location +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        send_all(client, reply.data(), reply.size());
        return;
    }
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (!route.unannounced)
        reply += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    if (route.interval_ms > 0) {
        if (send_all(client, reply.data(), reply.size())) trickle(client, route);
        return;
    }
    // Content-Length above still names the full size: of a body of 10 bytes, 10 are announced and
    // 5 sent before the connection closes.
    size_t body_bytes = route.cut_short ? route.body.size() / 2 : route.body.size();
    reply.append(route.body, 0, body_bytes);
    send_all(client, reply.data(), reply.size());
}

// Listening for a moment yields a port number, and closing the socket again leaves nobody to
// answer there.
uint16_t closed_loopback_port() {
    uint16_t port = 0;
    testnet::close_socket(testnet::listen_loopback(port));
    return port;
}
