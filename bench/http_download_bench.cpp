// Downloading 64 MiB over loopback into a file: HttpGetToFile against a
// plain loop of the OS's own calls (connect, send the same request, receive
// 64 KiB at a time, write everything after the header to the file) from the
// same server in the same run. The target is at most 1.5 times the reference.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runtime/net/http_client.h"

namespace {

// 64 << 20 = 67,108,864 bytes.
constexpr size_t kBodyBytes = size_t{64} << 20;
constexpr size_t kChunk = 64 * 1024;
// An HTTP/1.0 reply with no Content-Length, so the body ends when the server closes the
// connection.
const char kHeader[] = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";

// Serves the same body to every connection, one after another, until the program ends.
class BodyServer {
public:
    BodyServer() : body_(kBodyBytes) {
        for (size_t i = 0; i < body_.size(); ++i) body_[i] = static_cast<char>(i * 31 + (i >> 12));
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port field is zero, so bind lets the OS choose a port. getsockname then reads that
        // port back through size.
        socklen_t size = sizeof where;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &size);
        port_ = ntohs(where.sin_port);
        // The thread starts last, after the listener and the port are ready.
        thread_ = std::thread([this] { Serve(); });
    }
    BodyServer(const BodyServer&) = delete;
    BodyServer& operator=(const BodyServer&) = delete;
    // Serve sees stop_ within one 100 ms poll timeout, so join returns soon after.
    ~BodyServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    uint16_t Port() const { return port_; }

private:
    void Serve() {
        while (!stop_) {
            pollfd entry{listener_, POLLIN, 0};
            // The timeout lets the loop check stop_ again even when no client connects.
            if (::poll(&entry, 1, 100) <= 0) continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            std::string request;
            char piece[1024];
            // Reads until the blank line that ends the request header, then ignores the request's
            // content. If the client closes early, the reply is still attempted.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(connection, piece, sizeof piece, 0);
                if (got <= 0) break;
                request.append(piece, static_cast<size_t>(got));
            }
            bool sent = SendAll(connection, kHeader, std::strlen(kHeader));
            // Sends in 64 KiB pieces and stops at the first failed send.
            for (size_t at = 0; sent && at < body_.size(); at += kChunk) {
                sent = SendAll(connection, body_.data() + at, std::min(kChunk, body_.size() - at));
            }
            ::close(connection);
        }
    }

    static bool SendAll(int connection, const char* bytes, size_t count) {
        while (count > 0) {
            // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
            const ssize_t sent = ::send(connection, bytes, count, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes += sent;
            count -= static_cast<size_t>(sent);
        }
        return true;
    }

    std::vector<char> body_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A function-local static, so the server starts at first use and both benchmarks share it.
BodyServer& Server() {
    static BodyServer server;
    return server;
}

std::string Target(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// The reference: the OS's calls and nothing else.
bool PlainReceiveToFile(uint16_t port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        ::close(fd);
        return false;
    }
    const std::string request = "GET /big HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Tesmora\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char> buffer(kChunk);
    size_t body = 0;
    // Counts line feeds seen in a row; carriage returns are skipped and any other byte resets the
    // count. Example: "OK\r\n\r\n" gives 1 and then 2, which ends the header.
    int lineEnds = 0;
    bool header = true;
    for (;;) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0) break;
        ssize_t at = 0;
        while (header && at < got) {
            const char byte = buffer[static_cast<size_t>(at++)];
            if (byte == '\n') {
                header = ++lineEnds < 2;
            } else if (byte != '\r') {
                lineEnds = 0;
            }
        }
        // Writes only the bytes after the header. A short write ends the download.
        if (at < got && ::write(file, buffer.data() + at, static_cast<size_t>(got - at)) != got - at) break;
        body += static_cast<size_t>(got - at);
    }
    ::close(file);
    ::close(fd);
    // The download succeeds only when exactly kBodyBytes of body arrived.
    return body == kBodyBytes;
}

void BM_HttpGetToFile(benchmark::State& state) {
    const uint16_t port = Server().Port();
    const std::string path = Target("mz-bench-download.bin");
    for (auto _ : state) {
        if (!HttpGetToFile("127.0.0.1", "/big", port, path.c_str(), 30000)) state.SkipWithError("download failed");
    }
    // Only the last iteration's file is checked.
    if (std::filesystem::file_size(path) != kBodyBytes) state.SkipWithError("wrong size");
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}

void BM_PlainReceiveToFile(benchmark::State& state) {
    const uint16_t port = Server().Port();
    const std::string path = Target("mz-bench-plain.bin");
    for (auto _ : state) {
        if (!PlainReceiveToFile(port, path)) state.SkipWithError("download failed");
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}

}  // namespace

// The time is wall-clock time, which includes waiting on the server thread and the kernel.
BENCHMARK(BM_HttpGetToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReceiveToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
