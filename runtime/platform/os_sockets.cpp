/*
 * Implements the platform socket layer over POSIX IPv4 sockets. Public calls turn host-order
 * addresses into sockaddr_in through MakeAddress, and turn errno into a SocketErrorCode through
 * kErrorTable, writing kSocketSuccess on success. Accept, send, receive and poll retry while the
 * OS reports EINTR. Sockets are created and accepted non-blocking and close-on-exec, so a connect
 * normally goes PlatformStartConnect, then a poll for writable, then PlatformConnectResult. Name
 * lookup, interface listing and the descriptor limit are separate queries.
 */
#include "runtime/platform/os_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// The OS's errors and the numbers programs know for them: one table.
struct ErrorMapping {
    int os;
    int32_t code;
};
// Several OS errors share one code, as EACCES and EPERM both give kSocketAccessDenied; where
// EAGAIN equals EWOULDBLOCK the second row is never reached, since the first match wins.
constexpr ErrorMapping kErrorTable[] = {
    {EINTR, kSocketInterrupted},
    {EBADF, kSocketBadHandle},
    {EACCES, kSocketAccessDenied},
    {EPERM, kSocketAccessDenied},
    {EFAULT, kSocketBadAddress},
    {EINVAL, kSocketInvalidArgument},
    {EMFILE, kSocketTooManyOpen},
    {ENFILE, kSocketTooManyOpen},
    {EAGAIN, kSocketWouldBlock},
    {EWOULDBLOCK, kSocketWouldBlock},
    {EINPROGRESS, kSocketInProgress},
    {EALREADY, kSocketAlready},
    {ENOTSOCK, kSocketNotSocket},
    {EDESTADDRREQ, kSocketNeedsDestination},
    {EMSGSIZE, kSocketMessageSize},
    {EPROTOTYPE, kSocketWrongProtocol},
    {ENOPROTOOPT, kSocketBadOption},
    {EPROTONOSUPPORT, kSocketProtocolUnsupported},
    {ESOCKTNOSUPPORT, kSocketTypeUnsupported},
    {EOPNOTSUPP, kSocketOperationUnsupported},
    {EAFNOSUPPORT, kSocketFamilyUnsupported},
    {EADDRINUSE, kSocketAddressInUse},
    {EADDRNOTAVAIL, kSocketAddressUnavailable},
    {ENETDOWN, kSocketNetworkDown},
    {ENETUNREACH, kSocketNetworkUnreachable},
    {ENETRESET, kSocketNetworkReset},
    {ECONNABORTED, kSocketConnectionAborted},
    {ECONNRESET, kSocketConnectionReset},
    {EPIPE, kSocketConnectionReset},  // the peer is gone
    {ENOBUFS, kSocketNoBuffers},
    {ENOMEM, kSocketNoBuffers},
    {EISCONN, kSocketAlreadyConnected},
    {ENOTCONN, kSocketNotConnected},
    {ESHUTDOWN, kSocketShutDown},
    {ETIMEDOUT, kSocketTimedOut},
    {ECONNREFUSED, kSocketRefused},
    {ENAMETOOLONG, kSocketNameTooLong},
    {EHOSTDOWN, kSocketHostDown},
    {EHOSTUNREACH, kSocketHostUnreachable},
};

// Linear search in table order, first match wins; any errno not listed, such as ENOENT, becomes
// kSocketInvalidArgument.
int32_t MapError(int os) {
    for (const ErrorMapping& entry : kErrorTable) {
        if (entry.os == os) return entry.code;
    }
    return kSocketInvalidArgument;
}

// Must be called right after the failing call, before anything else can overwrite errno.
int32_t LastOsError() { return MapError(errno); }

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(address);
    return where;
}

// Either output may be null to skip it; values come back in host order.
void ReadAddress(const sockaddr_in& from, uint32_t* address, uint16_t* port) {
    if (address != nullptr) *address = ntohl(from.sin_addr.s_addr);
    if (port != nullptr) *port = ntohs(from.sin_port);
}

// Reads the status flags and writes them back with add set and remove cleared; false if either
// fcntl fails, leaving errno for the caller.
bool SetFlags(int fd, int add, int remove) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, (flags | add) & ~remove) == 0;
}

}  // namespace

PlatformSocket PlatformOpenSocket(bool datagram, int32_t& error) {
    // The flags are OR-ed into the type, so the socket is non-blocking and close-on-exec from its
    // creation, with no window before a separate fcntl.
    const int type = (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
    const int fd = ::socket(AF_INET, type, 0);
    error = fd < 0 ? LastOsError() : kSocketSuccess;
    return fd < 0 ? kNoSocket : fd;
}

bool PlatformCloseSocket(PlatformSocket socket, int32_t& error) {
    // No lingering: the close returns at once and the OS still delivers what
    // was sent. Shutting a listener or an unconnected socket fails; only the
    // close itself counts.
    const linger off{0, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    ::shutdown(socket, SHUT_RDWR);
    // The descriptor is gone after close even when it reports an error, so it
    // is never closed twice.
    const bool closed = ::close(socket) == 0;
    error = closed ? kSocketSuccess : LastOsError();
    return closed;
}

bool PlatformSetSocketFlag(PlatformSocket socket, SocketFlag flag, bool on, int32_t& error) {
    const int value = on ? 1 : 0;
    // Any flag other than ReuseAddress maps to SO_BROADCAST.
    const int option = flag == SocketFlag::ReuseAddress ? SO_REUSEADDR : SO_BROADCAST;
    const bool done = ::setsockopt(socket, SOL_SOCKET, option, &value, sizeof value) == 0;
    error = done ? kSocketSuccess : LastOsError();
    return done;
}

bool PlatformSetSocketBlocking(PlatformSocket socket, bool blocking, int32_t& error) {
    // Blocking clears O_NONBLOCK and non-blocking sets it; other status flags are kept.
    const bool done = blocking ? SetFlags(socket, 0, O_NONBLOCK) : SetFlags(socket, O_NONBLOCK, 0);
    error = done ? kSocketSuccess : LastOsError();
    return done;
}

bool PlatformBindSocket(PlatformSocket socket, uint32_t address, uint16_t port, int32_t& error) {
    // Address 0 with port 0 binds every local interface and lets the OS pick the port, which
    // PlatformSocketLocalPort then reads.
    const sockaddr_in where = MakeAddress(address, port);
    const bool done = ::bind(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
    error = done ? kSocketSuccess : LastOsError();
    return done;
}

bool PlatformListenSocket(PlatformSocket socket, int backlog, int32_t& error) {
    const bool done = ::listen(socket, backlog) == 0;
    error = done ? kSocketSuccess : LastOsError();
    return done;
}

uint16_t PlatformSocketLocalPort(PlatformSocket socket) {
    sockaddr_in where{};
    socklen_t size = sizeof where;
    // A failed query or a non-IPv4 result both yield 0, the same as an unbound socket.
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&where), &size) != 0 || where.sin_family != AF_INET) {
        return 0;
    }
    return ntohs(where.sin_port);
}

PlatformSocket PlatformAcceptSocket(PlatformSocket socket, uint32_t& address, uint16_t& port, int32_t& error) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    int fd;
    do {
        // accept4 sets the flags on the new socket as it is made; EINTR retries, while an empty
        // queue's EAGAIN falls through as kSocketWouldBlock.
        fd = ::accept4(socket, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = LastOsError();
        return kNoSocket;
    }
    ReadAddress(from, &address, &port);
    error = kSocketSuccess;
    return fd;
}

int32_t PlatformStartConnect(PlatformSocket socket, uint32_t address, uint16_t port) {
    const sockaddr_in where = MakeAddress(address, port);
    // On a non-blocking socket this usually fails with EINPROGRESS, mapped to kSocketInProgress;
    // the caller then waits for the socket to become writable.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0) return kSocketSuccess;
    // An interrupted connect goes on in the background, like one under way.
    if (errno == EINTR) return kSocketInProgress;
    return LastOsError();
}

int32_t PlatformConnectResult(PlatformSocket socket) {
    int pending = 0;
    socklen_t size = sizeof pending;
    // SO_ERROR reads the socket's pending error and clears it.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &size) != 0) return LastOsError();
    return pending == 0 ? kSocketSuccess : MapError(pending);
}

int64_t PlatformSendSocket(PlatformSocket socket, const void* bytes, int64_t count, bool toAddress,
                           uint32_t address, uint16_t port, int32_t& error) {
    // The length is capped at INT_MAX, so a larger count sends at most that much and the caller
    // sees a short count.
    const auto size = static_cast<size_t>(count < INT_MAX ? count : INT_MAX);
    const sockaddr_in where = MakeAddress(address, port);
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a send to a closed peer into EPIPE, which maps to
        // kSocketConnectionReset, instead of raising SIGPIPE; the address is built even when
        // unused.
        sent = toAddress ? ::sendto(socket, bytes, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&where),
                                    sizeof where)
                         : ::send(socket, bytes, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    error = sent < 0 ? LastOsError() : kSocketSuccess;
    return sent;
}

int64_t PlatformReceiveSocket(PlatformSocket socket, void* buffer, int64_t count, uint32_t* address,
                              uint16_t* port, int32_t& error) {
    // The same INT_MAX cap as for sending.
    const auto size = static_cast<size_t>(count < INT_MAX ? count : INT_MAX);
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    ssize_t got;
    do {
        got = ::recvfrom(socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        error = LastOsError();
        return -1;
    }
    error = kSocketSuccess;
    // The sender is copied out only when the OS filled a whole IPv4 address; otherwise address and
    // port are left as they were.
    if (fromSize >= sizeof from && from.sin_family == AF_INET) ReadAddress(from, address, port);
    return got;
}

int PlatformPollSockets(PlatformPollEntry* entries, int count, int timeoutMs, int32_t& error) {
    // poll, not select: descriptors of 1024 and above are as good as any.
    std::vector<pollfd> fds(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        fds[i].fd = entries[i].socket;
        fds[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0));
    }
    int ready;
    do {
        // Every negative timeout becomes -1, poll's wait without limit.
        ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs < 0 ? -1 : timeoutMs);
    } while (ready < 0 && errno == EINTR);  // a signal: look again (the wait may then be longer)
    if (ready < 0) {
        error = LastOsError();
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        const short got = fds[i].revents;
        // An error, hangup or invalid descriptor marks the entry ready for whatever was wanted, so
        // the caller's next receive, send or connect result reports it; both flags are rewritten
        // for every entry.
        const bool failed = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        entries[i].readable = entries[i].wantRead && ((got & POLLIN) != 0 || failed);
        entries[i].writable = entries[i].wantWrite && ((got & POLLOUT) != 0 || failed);
    }
    error = kSocketSuccess;
    return ready;
}

bool PlatformResolveHost(const char* name, uint32_t& address, int32_t& error) {
    addrinfo hints{};
    // Only IPv4 is asked for; SOCK_STREAM keeps getaddrinfo from listing the same address once per
    // socket type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(name, nullptr, &hints, &found);
    if (status != 0 || found == nullptr) {
        // getaddrinfo reports its own EAI_ codes, not errno; only EAI_SYSTEM defers to errno.
        switch (status) {
            case EAI_AGAIN: error = kSocketTryAgain; break;
            case EAI_FAIL: error = kSocketNoRecovery; break;
            case EAI_NODATA:
            case EAI_ADDRFAMILY: error = kSocketNoAddress; break;
            case EAI_MEMORY: error = kSocketNoBuffers; break;
            case EAI_SYSTEM: error = LastOsError(); break;
            default: error = kSocketHostNotFound; break;
        }
        if (found != nullptr) ::freeaddrinfo(found);
        return false;
    }
    // Only the first result is used; with an IPv4-only request it is a sockaddr_in.
    ReadAddress(*reinterpret_cast<const sockaddr_in*>(found->ai_addr), &address, nullptr);
    ::freeaddrinfo(found);
    error = kSocketSuccess;
    return true;
}

int PlatformLocalAddresses(uint32_t* addresses, int capacity) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return 0;
    int count = 0;
    // Stops once capacity addresses are stored; a capacity of 0 or less stores none and returns 0.
    for (const ifaddrs* entry = list; entry != nullptr && count < capacity; entry = entry->ifa_next) {
        // Entries without an address or of another family, such as IPv6 or link-layer ones, are
        // skipped, as are interfaces that are down.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0) continue;
        ReadAddress(*reinterpret_cast<const sockaddr_in*>(entry->ifa_addr), &addresses[count++], nullptr);
    }
    ::freeifaddrs(list);
    return count;
}

void PlatformRaiseDescriptorLimit(int wanted) {
    rlimit limit{};
    // Nothing happens when the limit cannot be read or already reaches wanted.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= static_cast<rlim_t>(wanted)) return;
    // The soft limit is raised to wanted, or to the hard limit when that is lower: wanted 4096
    // with a hard limit of 2048 gives 2048. A failing setrlimit is ignored.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= static_cast<rlim_t>(wanted)
                         ? static_cast<rlim_t>(wanted)
                         : limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}
