// A small HTTP listener on 127.0.0.1 for the tests: records every request (method, target,
// headers, body, arrival order across all listeners) and either answers "200 OK" at once or keeps
// the connection open without answering.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace skelby_test {

#ifdef _WIN32
using Socket = SOCKET;
// SOCKET is an unsigned type, so failure has to be tested against this constant and not with "less
// than zero".
inline constexpr Socket kNoSocket = INVALID_SOCKET;
inline void closeSocket(Socket s) { closesocket(s); }
// Ends both directions but keeps the handle valid, so a recv blocked in another thread returns
// while that thread still owns the socket and closes it later.
inline void shutdownSocket(Socket s) { shutdown(s, SD_BOTH); }
// Winsock has to be started before the first socket call. Repeated starts are allowed, so each
// Listener can hold one of these.
struct NetworkInit {
    NetworkInit() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
#else
using Socket = int;
inline constexpr Socket kNoSocket = -1;
inline void closeSocket(Socket s) { close(s); }
inline void shutdownSocket(Socket s) { shutdown(s, SHUT_RDWR); }
struct NetworkInit {};
#endif

struct Request {
    std::string method, target, version;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    // Counts from 1, so 0 marks a request that was never recorded.
    int order = 0;  // arrival order over all listeners of the process
    // The name has to be given in lower case: "content-length" is found, "Content-Length" is not.
    bool hasHeader(const std::string& name) const { return headers.count(name) != 0; }
};

// A port on 127.0.0.1 where nothing listens: bound and released again.
inline int closedPort() {
    [[maybe_unused]] NetworkInit init;
    Socket s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is 0, which lets the system choose a free one; getsockname then tells
    // which. As listen is never called, connecting to it is refused.
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    closeSocket(s);
    return ntohs(addr.sin_port);
}

// One thread accepts and reads connections one after another, so a client that sends slowly holds
// up those behind it. mutex_ guards what the test's thread and the serving thread share:
// stopping_, reading_ and requests_.
class Listener {
public:
    // Silent still reads and records the request in full, so a test can check what was sent while
    // the client waits for an answer.
    enum class Mode { Answer, Silent };

    // The socket is already listening when the constructor returns, so a client may connect at
    // once, even before the thread reaches accept.
    explicit Listener(Mode mode = Mode::Answer) : mode_(mode) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        if (listen_ == kNoSocket) throw std::runtime_error("socket");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 16) != 0)
            throw std::runtime_error("bind/listen");
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because serve uses listen_ and also members declared after thread_, such
        // as mutex_ and requests_, which have to be constructed by then.
        thread_ = std::thread([this] { serve(); });
    }

    ~Listener() {
        {
            // The lock has to be released before the join, since serve takes the same mutex on its
            // way out.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            // A client ended before its request was whole (a request cut at its limit) may leave its
            // connection open: shut it, so that the serving thread's read returns.
            if (reading_ != kNoSocket) shutdownSocket(reading_);
        }
        // Wake the blocking accept with a connection of our own.
        Socket s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<unsigned short>(port_));
        connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // Only after the join may listen_ and held_ be closed without a lock, because until then
        // the serving thread uses both.
        thread_.join();
        closeSocket(s);
        closeSocket(listen_);
        for (Socket held : held_) closeSocket(held);
    }

    int port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }

    // Returns a copy, so the caller can look through it while further requests arrive.
    std::vector<Request> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    // One counter for all listeners of the process; it is atomic because each listener counts from
    // its own thread.
    static std::atomic<int>& arrivals() {
        static std::atomic<int> counter{0};
        return counter;
    }

    void serve() {
        for (;;) {
            Socket c = accept(listen_, nullptr, nullptr);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Testing stopping_ and setting reading_ under one lock leaves no gap: either this
                // thread sees the flag, or the destructor sees the connection and shuts it.
                if (stopping_) {
                    if (c != kNoSocket) closeSocket(c);
                    return;
                }
                reading_ = c;
            }
            if (c == kNoSocket) continue;
            Request request;
            const bool whole = readRequest(c, request);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Cleared before the socket can be closed, so that the destructor never shuts a
                // handle the system may have given out again.
                reading_ = kNoSocket;
            }
            if (!whole) {
                closeSocket(c);
                continue;
            }
            // The number is given once the request has been read, so order follows the end of
            // reading, not the moment of connecting. Broken requests use up no number.
            request.order = ++arrivals();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Recorded before the answer is sent, so a client that has its answer can rely on
                // requests() containing the request.
                requests_.push_back(request);
            }
            if (mode_ == Mode::Answer) {
                static const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                // The minus one leaves out the NUL at the end of the literal.
                send(c, reply, sizeof reply - 1, 0);
                closeSocket(c);
            } else {
                held_.push_back(c);  // never answered; closed when the listener ends
            }
        }
    }

    // Returns false if the connection ends before the blank line after the headers, or if the
    // request line has fewer than two blanks.
    static bool readRequest(Socket c, Request& request) {
        std::string data;
        char buffer[4096];
        std::size_t headerEnd;
        // Searches all the data after each read, because the four bytes may be split between two
        // reads.
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const int n = recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t lineEnd = data.find("\r\n");
        const std::string first = data.substr(0, lineEnd);
        // The target lies between the first and the last blank: in "POST /a HTTP/1.1" they are at
        // 4 and 7, which gives "/a". With a single blank both positions are equal.
        const std::size_t a = first.find(' '), b = first.rfind(' ');
        if (a == std::string::npos || b == a) return false;
        request.method = first.substr(0, a);
        request.target = first.substr(a + 1, b - a - 1);
        request.version = first.substr(b + 1);
        // lineEnd moves on inside the loop, so the step goes to the next line even after a
        // continue. The last header ends at headerEnd, which puts the next position past it and
        // stops the loop.
        for (std::size_t at = lineEnd + 2; at < headerEnd; at = lineEnd + 2) {
            lineEnd = data.find("\r\n", at);
            const std::string line = data.substr(at, lineEnd - at);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            // The parameter is unsigned char because tolower is undefined for negative values
            // other than EOF.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
            std::size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            // If a header is repeated, the last value replaces the earlier ones.
            request.headers[name] = line.substr(v);
        }
        // The reads above may already have brought in part of the body or all of it; the loop
        // below fetches only what is still lacking.
        request.body = data.substr(headerEnd + 4);
        const auto length = request.headers.find("content-length");
        const std::size_t want = length == request.headers.end() ? 0 : std::stoul(length->second);
        while (request.body.size() < want) {
            const int n = recv(c, buffer, sizeof buffer, 0);
            // A body that ends early is kept as far as it came, and the request still counts as
            // read.
            if (n <= 0) break;
            request.body.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    NetworkInit init_;
    Mode mode_;
    Socket listen_ = kNoSocket;
    int port_ = 0;
    bool stopping_ = false;        // under mutex_
    Socket reading_ = kNoSocket;   // the connection whose request is being read, under mutex_
    std::thread thread_;
    // Needs no lock: only the serving thread adds to it, and the destructor reads it after the
    // join.
    std::vector<Socket> held_;
    std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace skelby_test
