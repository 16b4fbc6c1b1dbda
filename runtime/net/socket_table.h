// SocketTable: the numbered sockets that programs, the HTTP client and the
// network link address by index, with the socket layer's start count and the
// operations that all of them share. Every operation leaves its result in the
// calling thread's SocketLastError.
#pragma once

#include <cstdint>

#include "runtime/platform/os_sockets.h"
#include "runtime/platform/os_threads.h"
#include "runtime/values/string_value.h"

inline constexpr int32_t kSocketEntries = 1024;
// The longest any wait on a socket may last, and what a connect's time-out of
// 0 or less (or above it) means.
inline constexpr int32_t kSocketWaitLimitMs = 30000;
inline constexpr uint32_t kLoopbackAddress = 0x7F000001;  // 127.0.0.1

// A time-out as waits use it: 0 or less, or above the limit, means the limit.
inline int32_t SocketWaitMs(int32_t timeoutMs) {
    return timeoutMs <= 0 || timeoutMs > kSocketWaitLimitMs ? kSocketWaitLimitMs : timeoutMs;
}

struct SocketEntry {
    PlatformSocket handle = kNoSocket;  // kNoSocket: the entry is free
    uint32_t address = 0;               // host order: the peer (for UDP the last sender)
    uint16_t port = 0;                  // host order; a listener's own bound port
    bool udp = false;
};

// The main thread and the network thread share the table: claiming, reading
// and releasing an entry happen under its lock (the OS calls themselves do not).
struct SocketTable {
    PlatformMutex lock;
    SocketEntry entries[kSocketEntries];
    int32_t startCount = 0;  // starts not yet matched by a stop
};

// The table inside the network state (made on first use).
SocketTable& Sockets();
void InitSocketTable(SocketTable& table);

// Counts one start; the first also lets the process hold a descriptor for
// every entry.
bool SocketStart();
// Counts one stop; when no start is left, every open entry is closed.
void SocketStop();
// Closes every entry whatever the count (the program end).
void CloseAllSockets();

// A copy of an open entry; false (error 10038) for an index outside the
// table or a free entry.
bool SocketEntryOf(int32_t index, SocketEntry& entry);
// Takes the lowest free entry for an open OS socket. When the layer was never
// started or no entry is free, the socket is closed and -1 returned (10093 or 8).
int32_t ClaimSocketEntry(PlatformSocket handle, uint32_t address, uint16_t port, bool udp);
// Frees the entry first, then lets the OS socket go; true when the OS closed
// it without error.
bool CloseSocketEntry(int32_t index);

// Opens a TCP connection: the index, or -1. The time-out goes through
// SocketWaitMs; running out of time closes the entry with 10036.
int32_t ConnectSocket(uint32_t address, uint16_t port, int32_t timeoutMs);
// Waits at most timeoutMs (0: only a look) until the entry can be read (or
// written): 1 ready, 0 out of time, -1 on failure.
int32_t WaitSocket(int32_t index, bool forWrite, int32_t timeoutMs);
// Sends every byte, waiting at most waitMs each time the OS has no room:
// count, or -1. With a destination the bytes go as datagrams to it; a UDP
// entry needs one (10039 without).
int64_t SendSocketBytes(int32_t index, const void* bytes, int64_t count, bool toAddress, uint32_t address,
                        uint16_t port, int32_t waitMs);
// Sends what the OS takes now, without waiting: the count sent (0 when it
// has no room), or -1 on failure.
int64_t SendSocketSome(int32_t index, const void* bytes, int64_t count);
// Receives once: the bytes received (0: the peer closed), -2 when nothing has
// arrived yet (10035), -1 on failure (a reset is 10054). A UDP entry keeps
// the sender's address and port.
int64_t ReceiveSocketBytes(int32_t index, void* buffer, int64_t size);
// This machine's IPv4 addresses: its interfaces' in their order, loopback
// (127.0.0.1) last. The count, at most capacity.
int32_t LocalAddressList(uint32_t* addresses, int32_t capacity);
// The IPv4 address of a name, host order; an empty name means this machine's
// first local address (loopback when it has none). False when it does not resolve.
bool ResolveHostAddress(TextView name, uint32_t& address);
