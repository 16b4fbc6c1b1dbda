/*
 * Keeps a fixed table of numbered socket entries that the main thread and the network thread share
 * under one lock, which is held only while entries are read, claimed or cleared and never across
 * an OS socket call. An OS socket becomes usable by index once ClaimSocketEntry stores it, and it
 * is released when CloseSocketEntry takes it out. Every other operation works on a copy fetched by
 * SocketEntryOf. The start count gates claiming, and the last stop or CloseAllSockets frees every
 * entry. Each call leaves its outcome in the calling thread's socket error.
 */
#include "runtime/net/socket_table.h"

#include <string>
#include <utility>

#include "runtime/net/network_state.h"
#include "runtime/net/socket_errors.h"

namespace {

// Room for every entry beside the descriptors a program holds anyway.
constexpr int kDescriptorsWanted = kSocketEntries + 256;

// The close's own error is dropped, so whatever error the caller sets stays in place.
void CloseHandle(PlatformSocket handle) {
    int32_t ignored = 0;
    PlatformCloseSocket(handle, ignored);
}

// Frees every open entry (under the lock) and lets their sockets go (outside it).
void FreeAllEntries(SocketTable& table) {
    // One slot per table entry, so count can never pass the array's end.
    PlatformSocket handles[kSocketEntries];
    int count = 0;
    {
        PlatformMutexLock lock(table.lock);
        for (SocketEntry& entry : table.entries) {
            if (entry.handle != kNoSocket) handles[count++] = entry.handle;
            // Entries are cleared under the lock, but their sockets are closed only after it is
            // released, keeping OS calls outside the lock.
            entry = SocketEntry{};
        }
    }
    for (int i = 0; i < count; ++i) CloseHandle(handles[i]);
}

}  // namespace

SocketTable& Sockets() { return Network().sockets; }

void InitSocketTable(SocketTable& table) { PlatformInitMutex(&table.lock); }

bool SocketStart() {
    SocketTable& table = Sockets();
    bool first = false;
    {
        PlatformMutexLock lock(table.lock);
        // Only a start from a count of 0 raises the limit, which includes a start after a full
        // stop.
        first = table.startCount == 0;
        ++table.startCount;
    }
    if (first) PlatformRaiseDescriptorLimit(kDescriptorsWanted);
    SetSocketError(kSocketSuccess);
    return true;
}

void SocketStop() {
    SocketTable& table = Sockets();
    bool last = false;
    {
        PlatformMutexLock lock(table.lock);
        // A stop with no start left keeps the count at 0, still counts as the last, and frees
        // every entry.
        if (table.startCount > 0) --table.startCount;
        last = table.startCount == 0;
    }
    if (last) FreeAllEntries(table);
    SetSocketError(kSocketSuccess);
}

void CloseAllSockets() {
    SocketTable& table = Sockets();
    {
        PlatformMutexLock lock(table.lock);
        // With the count at 0, any claim made before and during the freeing is refused with
        // kSocketNotStarted.
        table.startCount = 0;
    }
    FreeAllEntries(table);
}

bool SocketEntryOf(int32_t index, SocketEntry& entry) {
    if (index >= 0 && index < kSocketEntries) {
        SocketTable& table = Sockets();
        PlatformMutexLock lock(table.lock);
        // The copy lets the caller make its OS call without holding the lock.
        entry = table.entries[index];
        if (entry.handle != kNoSocket) return true;
    }
    // Indices without an entry are refused, never looked up.
    SetSocketError(kSocketNotSocket);
    return false;
}

int32_t ClaimSocketEntry(PlatformSocket handle, uint32_t address, uint16_t port, bool udp) {
    SocketTable& table = Sockets();
    int32_t code = kSocketTableFull;
    {
        PlatformMutexLock lock(table.lock);
        // code starts as kSocketTableFull, which is what remains when the loop finds no free
        // entry.
        if (table.startCount == 0) {
            code = kSocketNotStarted;
        } else {
            for (int32_t index = 0; index < kSocketEntries; ++index) {
                SocketEntry& entry = table.entries[index];
                if (entry.handle != kNoSocket) continue;
                entry = SocketEntry{handle, address, port, udp};
                SetSocketError(kSocketSuccess);
                return index;
            }
        }
    }
    // After a -1 the caller no longer owns the handle, because it is closed here.
    CloseHandle(handle);
    SetSocketError(code);
    return -1;
}

bool CloseSocketEntry(int32_t index) {
    PlatformSocket handle = kNoSocket;
    if (index >= 0 && index < kSocketEntries) {
        // Taken out in one step: of two threads closing it, one gets the socket.
        SocketTable& table = Sockets();
        PlatformMutexLock lock(table.lock);
        handle = std::exchange(table.entries[index], SocketEntry{}).handle;
    }
    // A bad index and an entry that is already free both end here.
    if (handle == kNoSocket) {
        SetSocketError(kSocketNotSocket);
        return false;
    }
    int32_t error = 0;
    const bool closed = PlatformCloseSocket(handle, error);
    SetSocketError(error);
    return closed;
}

int32_t ConnectSocket(uint32_t address, uint16_t port, int32_t timeoutMs) {
    int32_t error = 0;
    const PlatformSocket handle = PlatformOpenSocket(false, error);
    if (handle == kNoSocket) {
        SetSocketError(error);
        return -1;
    }
    // Claiming before connecting means a full or unstarted table closes the new socket itself; the
    // error is already set.
    const int32_t index = ClaimSocketEntry(handle, address, port, false);
    if (index < 0) return -1;
    int32_t status = PlatformStartConnect(handle, address, port);
    if (status == kSocketInProgress || status == kSocketWouldBlock) {
        // The time-out passes through SocketWaitMs: 0 becomes 30000 and 45000 becomes 30000.
        const int32_t ready = WaitSocket(index, true, SocketWaitMs(timeoutMs));
        if (ready == 0) {
            // CloseSocketEntry sets its own error, so the time-out error is set after it.
            CloseSocketEntry(index);
            SetSocketError(kSocketInProgress);
            return -1;
        }
        // A refused connect shows as writable; the socket's own error tells.
        status = ready < 0 ? SocketLastError() : PlatformConnectResult(handle);
    }
    // Both an immediate failure of PlatformStartConnect and a failed wait or connect end here. The
    // status is set after the close so it is what the caller reads.
    if (status != kSocketSuccess) {
        CloseSocketEntry(index);
        SetSocketError(status);
        return -1;
    }
    SetSocketError(kSocketSuccess);
    return index;
}

int32_t WaitSocket(int32_t index, bool forWrite, int32_t timeoutMs) {
    SocketEntry entry;
    if (!SocketEntryOf(index, entry)) return -1;
    PlatformPollEntry poll;
    poll.socket = entry.handle;
    poll.wantRead = !forWrite;
    poll.wantWrite = forWrite;
    int32_t error = 0;
    // A negative time-out becomes 0, so the poll only looks.
    const int ready = PlatformPollSockets(&poll, 1, timeoutMs < 0 ? 0 : timeoutMs, error);
    SetSocketError(error);
    return ready < 0 ? -1 : (ready > 0 ? 1 : 0);
}

int64_t SendSocketBytes(int32_t index, const void* bytes, int64_t count, bool toAddress, uint32_t address,
                        uint16_t port, int32_t waitMs) {
    SocketEntry entry;
    if (!SocketEntryOf(index, entry)) return -1;
    // A TCP entry ignores any destination, since only toAddress && udp reaches the send.
    if (entry.udp && !toAddress) {
        SetSocketError(kSocketNeedsDestination);
        return -1;
    }
    const auto* from = static_cast<const uint8_t*>(bytes);
    int64_t sent = 0;
    while (sent < count) {
        int32_t error = 0;
        const int64_t done = PlatformSendSocket(entry.handle, from + sent, count - sent, toAddress && entry.udp,
                                                address, port, error);
        if (done > 0) {
            sent += done;
            continue;
        }
        // A return of 0 with no error, like kSocketWouldBlock, falls through to the wait.
        if (done < 0 && error != kSocketWouldBlock) {
            SetSocketError(error);
            return -1;
        }
        // No room yet: wait for it instead of asking again at once, but not for ever.
        const int32_t ready = WaitSocket(index, true, waitMs);
        // A failed wait keeps WaitSocket's error. The -1 hides any bytes that were already sent.
        if (ready <= 0) {
            if (ready == 0) SetSocketError(kSocketWouldBlock);
            return -1;
        }
    }
    SetSocketError(kSocketSuccess);
    return count;
}

int64_t SendSocketSome(int32_t index, const void* bytes, int64_t count) {
    SocketEntry entry;
    if (!SocketEntryOf(index, entry)) return -1;
    int32_t error = 0;
    // Always sends to the connected peer, never to a datagram destination.
    const int64_t sent = PlatformSendSocket(entry.handle, bytes, count, false, 0, 0, error);
    SetSocketError(error);
    if (sent >= 0) return sent;
    // kSocketWouldBlock comes back as 0 bytes, with that error still set.
    return error == kSocketWouldBlock ? 0 : -1;
}

int64_t ReceiveSocketBytes(int32_t index, void* buffer, int64_t size) {
    SocketEntry entry;
    if (!SocketEntryOf(index, entry)) return -1;
    uint32_t address = 0;
    uint16_t port = 0;
    int32_t error = 0;
    const int64_t got = PlatformReceiveSocket(entry.handle, buffer, size, &address, &port, error);
    if (entry.udp) {
        // The sender of this datagram, or none.
        SocketTable& table = Sockets();
        PlatformMutexLock lock(table.lock);
        SocketEntry& stored = table.entries[index];
        // The sender is written only if the entry still holds the same handle, so an entry closed
        // and reclaimed meanwhile keeps its own data. A failed receive clears it to 0.
        if (stored.handle == entry.handle) {
            stored.address = got >= 0 ? address : 0;
            stored.port = got >= 0 ? port : 0;
        }
    }
    SetSocketError(error);
    if (got >= 0) return got;
    return error == kSocketWouldBlock ? -2 : -1;
}

int32_t LocalAddressList(uint32_t* addresses, int32_t capacity) {
    // At most 64 addresses are looked at. Example: found {A, loopback, B} with capacity 2 gives
    // {A, B} and no loopback, while capacity 3 gives {A, B, loopback}.
    uint32_t found[64];
    const int count = PlatformLocalAddresses(found, 64);
    int32_t listed = 0;
    bool loopback = false;
    for (int i = 0; i < count; ++i) {
        if (found[i] == kLoopbackAddress) {
            loopback = true;
        } else if (listed < capacity) {
            addresses[listed++] = found[i];
        }
    }
    if (loopback && listed < capacity) addresses[listed++] = kLoopbackAddress;
    return listed;
}

bool ResolveHostAddress(TextView name, uint32_t& address) {
    int32_t error = 0;
    if (name.length > 0) {
        // The copy gives the resolver a terminated string.
        const std::string text(name.text, static_cast<size_t>(name.length));
        const bool found = PlatformResolveHost(text.c_str(), address, error);
        SetSocketError(error);
        return found;
    }
    // No name: this machine, as its first address.
    uint32_t first = 0;
    // Loopback comes last in the list, so the first address is an interface's whenever the machine
    // has one.
    address = LocalAddressList(&first, 1) == 1 ? first : kLoopbackAddress;
    SetSocketError(kSocketSuccess);
    return true;
}
