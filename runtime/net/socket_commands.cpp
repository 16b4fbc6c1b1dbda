/*
 * Implements the program's socket commands over the socket table and the platform calls. Each
 * command checks its arguments, opens a socket or looks up an entry, calls the platform, and
 * leaves its result code in the thread's last socket error. New sockets go through OpenBound,
 * which sets their options and binds and listens as needed, closing the handle on any failure;
 * ClaimSocketEntry then turns a working handle into the index programs use.
 */
#include "runtime/net/socket_commands.h"

#include <cstdio>

#include "runtime/net/socket_errors.h"

namespace {

constexpr int kListenBacklog = 10;
// The address list's longest text, separators included.
constexpr int32_t kMaxAddressListText = 2047;

// A port outside 0 to 65535 sets invalid argument, so the caller can return -1 at once.
bool ValidPort(int32_t port) {
    if (port >= 0 && port <= 65535) return true;
    SetSocketError(kSocketInvalidArgument);
    return false;
}

// A new OS socket with its options, bound when port is given (or always for a
// listener); closed again on any failure.
PlatformSocket OpenBound(bool udp, uint16_t port, bool bind) {
    int32_t error = 0;
    const PlatformSocket handle = PlatformOpenSocket(udp, error);
    // The chain stops at the first failing step, whose code stays in error; broadcast is set only
    // for UDP and bind is done only when asked for.
    bool ready = handle != kNoSocket && PlatformSetSocketFlag(handle, SocketFlag::ReuseAddress, true, error) &&
                 (!udp || PlatformSetSocketFlag(handle, SocketFlag::Broadcast, true, error)) &&
                 (!bind || PlatformBindSocket(handle, 0, port, error));
    // TCP sockets made here always listen; only TcpListen opens TCP this way.
    if (ready && !udp) ready = PlatformListenSocket(handle, kListenBacklog, error);
    if (!ready && handle != kNoSocket) {
        // The close's own code is dropped, so the first failure's code is the one reported.
        int32_t ignored = 0;
        PlatformCloseSocket(handle, ignored);
    }
    SetSocketError(error);
    return ready ? handle : kNoSocket;
}

}  // namespace

int32_t TcpListen(int32_t port) {
    if (!ValidPort(port)) return -1;
    const PlatformSocket handle = OpenBound(false, static_cast<uint16_t>(port), true);
    if (handle == kNoSocket) return -1;
    // The bound port is kept, so that a listener on port 0 can tell which one it got.
    return ClaimSocketEntry(handle, 0, PlatformSocketLocalPort(handle), false);
}

int32_t TcpAccept(int32_t listener, int32_t& address) {
    SocketEntry entry;
    if (!SocketEntryOf(listener, entry)) return -1;
    if (entry.udp) {
        SetSocketError(kSocketSuccess);
        return -1;
    }
    uint32_t peer = 0;
    uint16_t port = 0;
    int32_t error = 0;
    const PlatformSocket handle = PlatformAcceptSocket(entry.handle, peer, port, error);
    if (handle == kNoSocket) {
        SetSocketError(error);
        return -1;
    }
    address = static_cast<int32_t>(peer);
    return ClaimSocketEntry(handle, peer, port, false);  // a full table closes it again
}

int32_t TcpConnect(TextView host, int32_t port, int32_t timeoutMs) {
    if (!ValidPort(port)) return -1;
    uint32_t address = 0;
    if (!ResolveHostAddress(host, address)) return -1;
    return ConnectSocket(address, static_cast<uint16_t>(port), timeoutMs);
}

int32_t UdpOpen(int32_t port) {
    if (!ValidPort(port)) return -1;
    const PlatformSocket handle = OpenBound(true, static_cast<uint16_t>(port), port != 0);
    if (handle == kNoSocket) return -1;
    return ClaimSocketEntry(handle, 0, 0, true);
}

int32_t SocketSendText(int32_t index, TextView text) {
    return static_cast<int32_t>(SendSocketBytes(index, text.text, text.length, false, 0, 0, kSocketWaitLimitMs));
}

int32_t UdpSendText(int32_t index, TextView text, int32_t address, int32_t port) {
    // Address 0 with port 0 counts as no destination given.
    if (address == 0 && port == 0) {
        SetSocketError(kSocketNeedsDestination);
        return -1;
    }
    if (!ValidPort(port)) return -1;
    return static_cast<int32_t>(SendSocketBytes(index, text.text, text.length, true, static_cast<uint32_t>(address),
                                                static_cast<uint16_t>(port), kSocketWaitLimitMs));
}

int32_t SocketReceiveText(int32_t index, BasicString& text, int32_t maximumLength) {
    StringRelease(text);
    if (maximumLength < 1 || maximumLength > kMaxReceiveLength) {
        SetSocketError(kSocketInvalidArgument);
        return -1;
    }
    char* buffer = StringWritableBuffer(text, maximumLength);
    const int64_t got = ReceiveSocketBytes(index, buffer, maximumLength);
    // got may be -1 or -2; the zero then goes at 0, giving an empty text.
    buffer[got > 0 ? got : 0] = 0;
    StringRecount(text);  // the text ends at the first zero byte
    if (got == -1 && SocketLastError() == kSocketConnectionReset) return 0;  // as a close
    return static_cast<int32_t>(got);
}

bool SocketClose(int32_t index) { return CloseSocketEntry(index); }

bool SocketSetBlocking(int32_t index, int32_t blocking) {
    SocketEntry entry;
    if (!SocketEntryOf(index, entry)) return false;
    int32_t error = 0;
    const bool done = PlatformSetSocketBlocking(entry.handle, blocking != 0, error);
    SetSocketError(error);
    return done;
}

int32_t SocketPeerAddress(int32_t index) {
    SocketEntry entry;
    if (!SocketEntryOf(index, entry)) return 0;
    SetSocketError(kSocketSuccess);
    return static_cast<int32_t>(entry.address);
}

int32_t SocketPeerPort(int32_t index) {
    SocketEntry entry;
    if (!SocketEntryOf(index, entry)) return 0;
    SetSocketError(kSocketSuccess);
    return entry.port;
}

int32_t HostToAddress(TextView host) {
    uint32_t address = 0;
    return ResolveHostAddress(host, address) ? static_cast<int32_t>(address) : -1;
}

BasicString AddressToText(int32_t address) {
    const auto bits = static_cast<uint32_t>(address);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bits >> 24, (bits >> 16) & 0xFF, (bits >> 8) & 0xFF, bits & 0xFF);
    return BasicString(text);
}

BasicString LocalAddresses() {
    uint32_t addresses[64];
    // At most 64 addresses are taken from the platform.
    const int32_t count = LocalAddressList(addresses, 64);
    BasicString list;
    for (int32_t i = 0; i < count; ++i) {
        const BasicString address = AddressToText(static_cast<int32_t>(addresses[i]));
        const int32_t separator = list.length > 0 ? 1 : 0;
        // An address that would push the text past 2047 bytes ends the list; the ones before it
        // are kept.
        if (list.length + separator + address.length > kMaxAddressListText) break;
        if (separator != 0) StringAppendChar(list, '|');
        StringAppend(list, address);
    }
    SetSocketError(kSocketSuccess);
    return list;
}
