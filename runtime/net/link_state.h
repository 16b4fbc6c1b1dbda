// NetLink: the network link's state, one per process. A hosting program
// keeps the player table, answers requests and relays messages, and is also
// a client of itself over its own connection; joined programs are clients.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "runtime/host/host_mutex.h"
#include "runtime/host/host_thread.h"
#include "runtime/net/link_packets.h"
#include "runtime/platform/os_threads.h"

// Limits that keep a peer from filling the memory: a local player's unread
// messages, unasked answers, and bytes a connection has not taken yet.
inline constexpr size_t kLinkMaxQueuedMessages = 4096;
inline constexpr size_t kLinkMaxReplies = 64;
inline constexpr size_t kLinkMaxUnsentBytes = size_t{1} << 20;
// Connections a host keeps (its own included); one more is accepted and closed.
inline constexpr size_t kLinkMaxConnections = 128;

struct LinkMessage {
    uint16_t sender = 0;
    std::string text;
};

// A local player, or an entry of the host's table.
struct LinkPlayer {
    int32_t connection = -1;  // host table: the socket index it registered on
    uint16_t id = kLinkNoId;  // or kLinkRegistrationRequested / kLinkRegistrationSent while registering
    uint8_t query = 0;        // the internal player that makes requests: not counted, listed or sent broadcasts
    uint8_t hosted = 0;       // registered by the hosting program
    uint16_t field = 0;       // the registration's 16-bit field, kept
    char name[kLinkNameBytes] = {};
    uint32_t serial = 0;                // local players: how LinkAddPlayer finds its own
    std::list<LinkMessage> messages;  // local players: not yet taken (an empty list takes no memory)
};

// One TCP connection of the link and its bytes in both directions.
struct LinkConnection {
    int32_t socket = -1;
    LinkStream input;
    std::vector<uint8_t> output;  // not yet sent
    bool lost = false;           // closed, failed, or sent something that cannot be framed
};

struct NetLink {
    HostMutex* lock = nullptr;

    // Under the lock.
    bool stopRequest = false;
    bool running = false;  // the network thread runs
    bool hosting = false;
    bool open = true;      // the host accepts connections and registrations
    uint16_t queryId = 0;
    uint16_t nextId = kLinkFirstId;
    uint32_t nextSerial = 1;
    std::vector<LinkPlayer> localPlayers;
    std::vector<LinkPlayer> players;  // the host's table
    std::deque<LinkPacket> replies;   // answers to requests
    std::deque<uint16_t> departures;  // ids of players who left (hosting only)

    // Set while no thread runs; the thread may clear them as it ends.
    int32_t listenSocket = -1;
    uint16_t listenPort = 0;
    ThreadHandle thread = kNoThread;
    bool layerStarted = false;  // the link holds one start of the socket layer

    // The connection to the host, which both threads send on: its socket and
    // unsent bytes under sendLock. Only the network thread reads from it.
    PlatformMutex sendLock;
    int32_t clientSocket = -1;
    std::vector<uint8_t> clientOutput;
    std::atomic<bool> clientLost{false};
    LinkStream clientInput;

    // The network thread's own: the host's connections.
    std::vector<LinkConnection> connections;

    // The main thread's own.
    uint16_t lastSender = 0;
};

// Takes the link's lock for a scope. The lock is not recursive: code under it
// never takes it again.
class LinkLock {
public:
    explicit LinkLock(NetLink& link) : link_(link) { LockHostMutex(link_.lock); }
    LinkLock(const LinkLock&) = delete;
    LinkLock& operator=(const LinkLock&) = delete;
    ~LinkLock() { UnlockHostMutex(link_.lock); }

private:
    NetLink& link_;
};
