#include "runtime/net/link_thread.h"

#include <algorithm>

#include "runtime/host/program_timer.h"
#include "runtime/net/link_process.h"
#include "runtime/net/socket_errors.h"
#include "runtime/net/socket_commands.h"
#include "runtime/net/socket_table.h"

namespace {

// The longest a pass waits for its sockets when it has nothing else to do.
constexpr int kPassWaitMs = 10;
constexpr int64_t kReadChunk = 64 * 1024;

// Sends what the OS takes now; false when the connection failed.
bool Flush(int32_t socket, std::vector<uint8_t>& output) {
    if (output.empty()) return true;
    const int64_t sent = SendSocketSome(socket, output.data(), static_cast<int64_t>(output.size()));
    if (sent < 0) return false;
    output.erase(output.begin(), output.begin() + sent);
    return true;
}

// Reads once from a readable socket into its stream; false when the
// connection is closed, failed, or announced a packet that cannot be.
bool ReadInto(int32_t socket, LinkStream& stream, int32_t connection, std::vector<uint8_t>& chunk,
              std::vector<LinkPacket>& packets) {
    const int64_t got = ReceiveSocketBytes(socket, chunk.data(), kReadChunk);
    if (got == -2) return true;
    if (got <= 0) return false;
    return ReadLinkPackets(stream, chunk.data(), got, connection, packets);
}

PlatformSocket HandleOf(int32_t index) {
    SocketEntry entry;
    return SocketEntryOf(index, entry) ? entry.handle : kNoSocket;
}

// Where the pass's poll entries stand: the client connection, the listener,
// then one per host connection.
struct PassSockets {
    std::vector<PlatformPollEntry> entries;
    int client = -1;
    int listener = -1;
};

void AddEntry(PassSockets& pass, int32_t index, bool read, bool write, int& where) {
    where = -1;
    const PlatformSocket handle = HandleOf(index);
    if (handle == kNoSocket) return;
    PlatformPollEntry entry;
    entry.socket = handle;
    entry.wantRead = read;
    entry.wantWrite = write;
    where = static_cast<int>(pass.entries.size());
    pass.entries.push_back(entry);
}

void LoseClient(NetLink& link) {
    PlatformMutexLock lock(link.sendLock);
    link.clientLost = true;
    if (link.clientSocket >= 0) CloseSocketEntry(link.clientSocket);
    link.clientSocket = -1;
    link.clientOutput.clear();
}

// A pending connection joins the host's list; beyond the list's size it is
// accepted and closed at once.
void AcceptConnection(NetLink& link) {
    int32_t address = 0;
    const int32_t socket = TcpAccept(link.listenSocket, address);
    if (socket < 0) {
        // None after all, or no free table entry (then it was closed). When
        // the OS cannot accept (out of descriptors), the connection stays
        // pending and the listener readable: wait instead of asking again at once.
        const int32_t error = SocketLastError();
        if (error != kSocketWouldBlock && error != kSocketTableFull) SleepMs(kPassWaitMs);
        return;
    }
    if (link.connections.size() >= kLinkMaxConnections) {
        CloseSocketEntry(socket);
        return;
    }
    LinkConnection& connection = link.connections.emplace_back();
    connection.socket = socket;
}

void CloseConnections(NetLink& link) {
    for (const LinkConnection& connection : link.connections) CloseSocketEntry(connection.socket);
    link.connections.clear();
}

// Reads, sends and accepts on the sockets the pass's poll found ready.
void TakeReadySockets(NetLink& link, const PassSockets& pass, const std::vector<int>& slots, int32_t clientSocket,
                      std::vector<uint8_t>& chunk, std::vector<LinkPacket>& clientPackets,
                      std::vector<LinkPacket>& hostPackets) {
    if (pass.client >= 0) {
        const PlatformPollEntry& entry = pass.entries[pass.client];
        bool alive = true;
        if (entry.readable) alive = ReadInto(clientSocket, link.clientInput, -1, chunk, clientPackets);
        if (alive && entry.writable) {
            PlatformMutexLock lock(link.sendLock);
            alive = Flush(clientSocket, link.clientOutput);
        }
        if (!alive) LoseClient(link);
    }
    if (pass.listener >= 0 && pass.entries[pass.listener].readable) AcceptConnection(link);
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] < 0) continue;
        LinkConnection& connection = link.connections[i];
        const PlatformPollEntry& entry = pass.entries[slots[i]];
        if (entry.readable && !ReadInto(connection.socket, connection.input, connection.socket, chunk, hostPackets)) {
            connection.lost = true;
        }
        if (entry.writable && !connection.lost && !Flush(connection.socket, connection.output)) connection.lost = true;
    }
}

// One pass of the thread; false once the stop request is seen.
bool RunPass(NetLink& link, std::vector<uint8_t>& chunk, std::vector<LinkPacket>& clientPackets,
             std::vector<LinkPacket>& hostPackets, std::vector<uint8_t>& registrations) {
    bool hosting = false;
    bool open = false;
    registrations.clear();
    {
        LinkLock lock(link);
        if (link.stopRequest) return false;
        hosting = link.hosting;
        open = link.open;
        TakeRegistrations(link, registrations);
    }
    if (!registrations.empty()) SendToHost(link, registrations.data(), registrations.size());
    if (link.clientLost) LoseClient(link);

    PassSockets pass;
    int32_t clientSocket = -1;
    bool clientPending = false;
    {
        PlatformMutexLock lock(link.sendLock);
        clientSocket = link.clientSocket;
        clientPending = !link.clientOutput.empty();
    }
    if (clientSocket >= 0) {
        AddEntry(pass, clientSocket, true, clientPending, pass.client);
        if (pass.client < 0) LoseClient(link);  // its entry was closed under the link
    }
    // A closed host leaves pending connections waiting, and does not look at them.
    const bool listening = hosting && open && link.listenSocket >= 0;
    if (listening) AddEntry(pass, link.listenSocket, true, false, pass.listener);
    std::vector<int> slots(link.connections.size(), -1);
    for (size_t i = 0; i < link.connections.size(); ++i) {
        const LinkConnection& connection = link.connections[i];
        AddEntry(pass, connection.socket, true, !connection.output.empty(), slots[i]);
        if (slots[i] < 0) link.connections[i].lost = true;
    }
    int32_t error = 0;
    const int wait = registrations.empty() ? kPassWaitMs : 0;
    const int ready = PlatformPollSockets(pass.entries.data(), static_cast<int>(pass.entries.size()), wait, error);
    if (ready < 0) SleepMs(kPassWaitMs);  // never spin, whatever the OS says
    if (ready > 0) TakeReadySockets(link, pass, slots, clientSocket, chunk, clientPackets, hostPackets);

    {
        LinkLock lock(link);
        ProcessClientPackets(link, clientPackets);
        if (hosting) ProcessHostPackets(link, link.connections, hostPackets);
    }
    clientPackets.clear();
    hostPackets.clear();
    // Answers and relayed messages go out now, not a pass later.
    for (LinkConnection& connection : link.connections) {
        if (!connection.lost && !Flush(connection.socket, connection.output)) connection.lost = true;
    }
    if (std::any_of(link.connections.begin(), link.connections.end(),
                    [](const LinkConnection& connection) { return connection.lost; })) {
        {
            LinkLock lock(link);
            for (const LinkConnection& connection : link.connections) {
                if (connection.lost) DropConnectionPlayers(link, connection.socket);
            }
        }
        for (const LinkConnection& connection : link.connections) {
            if (connection.lost) CloseSocketEntry(connection.socket);
        }
        std::erase_if(link.connections, [](const LinkConnection& connection) { return connection.lost; });
    }
    return true;
}

}  // namespace

bool SendToHost(NetLink& link, const uint8_t* bytes, size_t count) {
    PlatformMutexLock lock(link.sendLock);
    bool sent = link.clientSocket >= 0 && !link.clientLost;
    if (sent) {
        link.clientOutput.insert(link.clientOutput.end(), bytes, bytes + count);
        // A host that takes nothing any more is given up; the thread closes the connection.
        sent = Flush(link.clientSocket, link.clientOutput) && link.clientOutput.size() <= kLinkMaxUnsentBytes;
        if (!sent) link.clientLost = true;
    }
    return sent;
}

int32_t NetworkThread(void* argument) {
    NetLink& link = *static_cast<NetLink*>(argument);
    std::vector<uint8_t> chunk(kReadChunk);
    std::vector<LinkPacket> clientPackets;
    std::vector<LinkPacket> hostPackets;
    std::vector<uint8_t> registrations;
    while (RunPass(link, chunk, clientPackets, hostPackets, registrations)) {
    }
    // The listener is the leaving command's to close: it knows when the
    // thread has ended.
    CloseConnections(link);
    LoseClient(link);
    LinkLock lock(link);
    link.running = false;
    return 0;
}
