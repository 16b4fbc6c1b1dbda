// Peers on loopback made straight from the OS's sockets, apart from the
// run-time's own: they connect, listen, send and read with deadlines, and
// build and take apart the link's packets byte by byte on their own.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace rawpeer {

inline int64_t NowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

inline void Nap(int ms) {
    const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

// Waits until the descriptor is readable (or writable); false after timeoutMs.
inline bool WaitFor(int fd, bool write, int timeoutMs) {
    pollfd entry{fd, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
}

inline sockaddr_in Loopback(uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return where;
}

// A port that no socket uses at the moment (TCP or UDP), found by binding to port 0.
inline uint16_t FreePort(bool udp) {
    const int fd = ::socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    sockaddr_in where = Loopback(0);
    socklen_t size = sizeof where;
    ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size);
    ::close(fd);
    return ntohs(where.sin_port);
}

// A TCP connection of a raw peer; closed when it goes.
class Connection {
public:
    Connection() = default;
    explicit Connection(int fd) : fd_(fd) {}
    Connection(Connection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Close(); }

    static Connection To(uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in where = Loopback(port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
            ::close(fd);
            return Connection();
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return Connection(fd);
    }

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    bool Send(const std::string& bytes) const { return Send(bytes.data(), bytes.size()); }
    bool Send(const std::vector<uint8_t>& bytes) const { return Send(bytes.data(), bytes.size()); }
    bool Send(const void* bytes, size_t count) const {
        const auto* at = static_cast<const char*>(bytes);
        while (count > 0) {
            const ssize_t sent = ::send(fd_, at, count, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            at += sent;
            count -= static_cast<size_t>(sent);
        }
        return true;
    }

    // Exactly count bytes, or fewer when the time runs out or the peer closes.
    std::string Read(size_t count, int timeoutMs) const {
        std::string bytes;
        const int64_t end = NowMs() + timeoutMs;
        while (bytes.size() < count) {
            const int64_t left = end - NowMs();
            if (left <= 0 || !WaitFor(fd_, false, static_cast<int>(left))) break;
            char piece[4096];
            const size_t want = count - bytes.size() < sizeof piece ? count - bytes.size() : sizeof piece;
            const ssize_t got = ::recv(fd_, piece, want, 0);
            if (got <= 0) break;
            bytes.append(piece, static_cast<size_t>(got));
        }
        return bytes;
    }

    // True when the other side closes (or resets) within timeoutMs; data
    // still arriving is read and dropped.
    bool ClosedWithin(int timeoutMs) const {
        const int64_t end = NowMs() + timeoutMs;
        for (;;) {
            const int64_t left = end - NowMs();
            if (left <= 0 || !WaitFor(fd_, false, static_cast<int>(left))) return false;
            char piece[4096];
            const ssize_t got = ::recv(fd_, piece, sizeof piece, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return true;
        }
    }

    // Ends the connection with a reset instead of an orderly close.
    void Reset() {
        const linger hard{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        Close();
    }

    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A listening socket on 127.0.0.1 and a free port.
class Listener {
public:
    explicit Listener(int backlog = 16) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where = Loopback(0);
        socklen_t size = sizeof where;
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || ::listen(fd_, backlog) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&where), &size) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        port_ = ntohs(where.sin_port);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() {
        if (fd_ >= 0) ::close(fd_);
    }

    uint16_t Port() const { return port_; }
    bool Valid() const { return fd_ >= 0; }

    // The next connection, or an invalid one after timeoutMs.
    Connection Accept(int timeoutMs) const {
        if (!WaitFor(fd_, false, timeoutMs)) return Connection();
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return fd >= 0 ? Connection(fd) : Connection();
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// The link's packets as a peer builds them: header fields most significant
// byte first, payload numbers least significant byte first.
struct Packet {
    int type = 0;
    int receiver = 0;
    int sender = 0;
    std::string payload;
};

inline std::string Encode(int type, int receiver, int sender, const std::string& payload = {}, int length = -1) {
    if (length < 0) length = static_cast<int>(payload.size());
    std::string bytes;
    bytes += static_cast<char>(type);
    bytes += static_cast<char>((length >> 8) & 0xFF);
    bytes += static_cast<char>(length & 0xFF);
    bytes += static_cast<char>((receiver >> 8) & 0xFF);
    bytes += static_cast<char>(receiver & 0xFF);
    bytes += static_cast<char>((sender >> 8) & 0xFF);
    bytes += static_cast<char>(sender & 0xFF);
    return bytes + payload;
}

inline std::string Word(int value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

inline int ReadWord(const std::string& payload, size_t at = 0) {
    if (payload.size() < at + 2) return -1;
    return static_cast<uint8_t>(payload[at]) | static_cast<uint8_t>(payload[at + 1]) << 8;
}

// The 136 bytes of a registration: value, field, query flag, hosting flag, name in 128 bytes.
inline std::string Registration(const std::string& name, int query = 0, int hosted = 0, int field = 0) {
    std::string bytes(4, '\0');
    bytes += Word(field);
    bytes += static_cast<char>(query);
    bytes += static_cast<char>(hosted);
    std::string field128 = name.substr(0, 128);
    field128.resize(128, '\0');
    return bytes + field128;
}

// A packet's 7-byte header at bytes: its type and ids into packet; the
// payload's length.
inline size_t ReadHeader(const char* bytes, Packet& packet) {
    const auto byte = [&](int at) { return static_cast<int>(static_cast<uint8_t>(bytes[at])); };
    packet.type = byte(0);
    packet.receiver = byte(3) << 8 | byte(4);
    packet.sender = byte(5) << 8 | byte(6);
    return static_cast<size_t>(byte(1) << 8 | byte(2));
}

// The next whole packet from the connection, or type -1 after timeoutMs.
inline Packet ReadPacket(const Connection& connection, int timeoutMs) {
    Packet packet;
    const std::string header = connection.Read(7, timeoutMs);
    if (header.size() < 7) return Packet{-1, 0, 0, {}};
    const size_t length = ReadHeader(header.data(), packet);
    packet.payload = connection.Read(length, timeoutMs);
    if (packet.payload.size() < length) packet.type = -1;
    return packet;
}

// Packets of one type until one comes or the time runs out; others are skipped.
inline Packet ReadPacketOfType(const Connection& connection, int type, int timeoutMs) {
    const int64_t end = NowMs() + timeoutMs;
    for (;;) {
        const int64_t left = end - NowMs();
        if (left <= 0) return Packet{-1, 0, 0, {}};
        Packet packet = ReadPacket(connection, static_cast<int>(left));
        if (packet.type == type || packet.type == -1) return packet;
    }
}

}  // namespace rawpeer
