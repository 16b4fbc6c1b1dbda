// IPv4 sockets of the operating system, without its headers. Addresses and
// ports cross this door in host order (the first dotted number in the high
// byte). A failure comes back as one of the socket error numbers that programs
// know (SocketErrorCode), mapped from the OS's own errors in one table.
#pragma once

#include <cstdint>

using PlatformSocket = int;
inline constexpr PlatformSocket kNoSocket = -1;

// The numbers programs read through SocketErrorText; kept although this OS
// numbers its own errors otherwise.
enum SocketErrorCode : int32_t {
    kSocketSuccess = 0,
    kSocketTableFull = 8,  // no free entry in the socket table
    kSocketInterrupted = 10004,
    kSocketBadHandle = 10009,
    kSocketAccessDenied = 10013,
    kSocketBadAddress = 10014,
    kSocketInvalidArgument = 10022,  // also what the OS reports without a number of ours
    kSocketTooManyOpen = 10024,
    kSocketWouldBlock = 10035,
    kSocketInProgress = 10036,  // also a connect that ran out of time
    kSocketAlready = 10037,
    kSocketNotSocket = 10038,  // also an index without a table entry, or a free one
    kSocketNeedsDestination = 10039,
    kSocketMessageSize = 10040,
    kSocketWrongProtocol = 10041,
    kSocketBadOption = 10042,
    kSocketProtocolUnsupported = 10043,
    kSocketTypeUnsupported = 10044,
    kSocketOperationUnsupported = 10045,
    kSocketFamilyUnsupported = 10047,
    kSocketAddressInUse = 10048,
    kSocketAddressUnavailable = 10049,
    kSocketNetworkDown = 10050,
    kSocketNetworkUnreachable = 10051,
    kSocketNetworkReset = 10052,
    kSocketConnectionAborted = 10053,
    kSocketConnectionReset = 10054,
    kSocketNoBuffers = 10055,
    kSocketAlreadyConnected = 10056,
    kSocketNotConnected = 10057,
    kSocketShutDown = 10058,
    kSocketTimedOut = 10060,
    kSocketRefused = 10061,
    kSocketNameTooLong = 10063,
    kSocketHostDown = 10064,
    kSocketHostUnreachable = 10065,
    kSocketNotStarted = 10093,
    kSocketHostNotFound = 11001,
    kSocketTryAgain = 11002,
    kSocketNoRecovery = 11003,
    kSocketNoAddress = 11004,
};

// Every call below that can fail sets error: 0 on success, else a code above.

// A new socket, non-blocking and closed on exec: a stream (TCP) or datagram (UDP) one.
PlatformSocket PlatformOpenSocket(bool datagram, int32_t& error);
// Lets the socket go: no lingering, both directions shut, closed. True when the
// OS closed it without error.
bool PlatformCloseSocket(PlatformSocket socket, int32_t& error);

enum class SocketFlag { ReuseAddress, Broadcast };
bool PlatformSetSocketFlag(PlatformSocket socket, SocketFlag flag, bool on, int32_t& error);
bool PlatformSetSocketBlocking(PlatformSocket socket, bool blocking, int32_t& error);

bool PlatformBindSocket(PlatformSocket socket, uint32_t address, uint16_t port, int32_t& error);
bool PlatformListenSocket(PlatformSocket socket, int backlog, int32_t& error);
// The local port the socket is bound to (the one the OS chose for port 0); 0 when unbound.
uint16_t PlatformSocketLocalPort(PlatformSocket socket);
// One pending connection as a new non-blocking socket, closed on exec, with
// the peer's address and port; kNoSocket when there is none (kSocketWouldBlock)
// or on failure.
PlatformSocket PlatformAcceptSocket(PlatformSocket socket, uint32_t& address, uint16_t& port, int32_t& error);

// Starts connecting: kSocketSuccess when connected at once, kSocketInProgress
// while under way on a non-blocking socket, or the failure.
int32_t PlatformStartConnect(PlatformSocket socket, uint32_t address, uint16_t port);
// What a connect that was under way ended with (0: connected).
int32_t PlatformConnectResult(PlatformSocket socket);

// Sends once (never raising a signal when the peer has gone): the bytes sent,
// or -1. With a destination the bytes go as one datagram to it.
int64_t PlatformSendSocket(PlatformSocket socket, const void* bytes, int64_t count, bool toAddress,
                           uint32_t address, uint16_t port, int32_t& error);
// Receives once: the bytes received (0: the peer closed), or -1. Where given,
// address and port receive the sender's.
int64_t PlatformReceiveSocket(PlatformSocket socket, void* buffer, int64_t count, uint32_t* address,
                              uint16_t* port, int32_t& error);

// One socket to wait for, and what it turned out to be.
struct PlatformPollEntry {
    PlatformSocket socket = kNoSocket;
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false;  // a receive (or accept) would not wait: data, a close or an error
    bool writable = false;  // a send would not wait, or a connect has ended
};
// Waits at most timeoutMs (0: only a look; below 0: without limit) until one
// entry is ready; any descriptor number works. The count of ready entries, 0
// when the time ran out, -1 on failure.
int PlatformPollSockets(PlatformPollEntry* entries, int count, int timeoutMs, int32_t& error);

// The IPv4 address of a host name or dotted address (the first one given).
bool PlatformResolveHost(const char* name, uint32_t& address, int32_t& error);
// The IPv4 addresses of this machine's network interfaces that are up, in the
// interfaces' order; at most capacity of them. The count.
int PlatformLocalAddresses(uint32_t* addresses, int capacity);

// Lets the process hold at least that many descriptors when the OS allows it.
void PlatformRaiseDescriptorLimit(int wanted);
