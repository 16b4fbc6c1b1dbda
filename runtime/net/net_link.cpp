/*
 * Implements the link commands over the one NetLink reached through Network(). Host and join first
 * leave any earlier link, start the socket layer, open the connection to the host, then start the
 * network thread; any failure goes through LinkLeave, so the state is reset again. For the host,
 * that connection is a loopback connection to its own listener. Commands that need the host's
 * answer register a query player once, send a packet through SendToHost, then poll the link under
 * its lock every 20 ms while the network thread fills in ids, replies and messages. Client socket
 * fields are reset under sendLock, the rest under the link lock.
 */
#include "runtime/net/net_link.h"

#include <string>
#include <vector>

#include "runtime/host/program_timer.h"
#include "runtime/net/link_thread.h"
#include "runtime/net/network_state.h"
#include "runtime/net/socket_commands.h"
#include "runtime/net/socket_errors.h"

namespace {

constexpr int32_t kConnectTimeoutMs = 5000;
// 250 steps of 20 ms bound each wait for the host at about 5 s.
constexpr int kAnswerSteps = 250;
constexpr double kAnswerStepMs = 20;
// Where LinkPlayerName cuts an answer's payload before ending it with a zero byte.
constexpr int32_t kMaxNameAnswer = 255;

NetLink& Link() { return Network().link; }

bool Running(NetLink& link) {
    LinkLock lock(link);
    return link.running;
}

// Puts every field back to its idle value: open is true, so a new host accepts at once, and ids
// restart at kLinkFirstId. The listen socket, connections and lastSender change without a lock;
// here this runs only from LinkLeave, after the thread has been joined.
void ResetLink(NetLink& link) {
    {
        LinkLock lock(link);
        link.stopRequest = false;
        link.running = false;
        link.hosting = false;
        link.open = true;
        link.queryId = 0;
        link.nextId = kLinkFirstId;
        link.localPlayers.clear();
        link.players.clear();
        link.replies.clear();
        link.departures.clear();
    }
    {
        PlatformMutexLock lock(link.sendLock);
        link.clientSocket = -1;
        link.clientOutput.clear();
        link.clientLost = false;
        link.clientInput = LinkStream{};
    }
    link.listenSocket = -1;
    link.listenPort = 0;
    link.connections.clear();
    link.lastSender = 0;
}

// A failed host or join leaves through LinkLeave, keeping the failure's code.
bool LeaveAfterFailure(int32_t error) {
    LinkLeave();
    // Set after LinkLeave, whose closing and stopping calls may overwrite the last error.
    SetSocketError(error);
    return false;
}

// On failure running is cleared again, so AddLocalPlayer refuses at once instead of waiting out
// its steps.
bool StartLinkThread(NetLink& link) {
    {
        LinkLock lock(link);
        link.stopRequest = false;
        link.running = true;  // before the thread starts: commands may wait on it at once
    }
    link.thread = StartThread(NetworkThread, &link, true);
    if (link.thread != kThreadFailed) return true;
    link.thread = kNoThread;
    LinkLock lock(link);
    link.running = false;
    return false;
}

void SetClientSocket(NetLink& link, int32_t socket) {
    PlatformMutexLock lock(link.sendLock);
    link.clientSocket = socket;
}

const LinkPlayer* FindLocalPlayer(const NetLink& link, uint32_t serial) {
    for (const LinkPlayer& player : link.localPlayers) {
        if (player.serial == serial) return &player;
    }
    return nullptr;
}

// Registers a local player and waits for the thread to receive its id.
int32_t AddLocalPlayer(NetLink& link, TextView name, bool query) {
    uint32_t serial = 0;
    {
        LinkLock lock(link);
        if (!link.running) return 0;  // nothing could ever answer
        LinkPlayer& player = link.localPlayers.emplace_back();
        CopyLinkName(player.name, name.text, name.length);
        player.query = query ? 1 : 0;
        player.hosted = link.hosting ? 1 : 0;
        player.id = kLinkRegistrationRequested;
        // The serial, not a pointer, finds the entry again later: another emplace_back can move
        // the vector's elements.
        serial = player.serial = link.nextSerial++;
    }
    // Step 0 checks without sleeping, so the wait is at most 250 × 20 ms = 5 s.
    for (int step = 0; step <= kAnswerSteps; ++step) {
        if (step > 0) SleepMs(kAnswerStepMs);
        LinkLock lock(link);
        const LinkPlayer* player = FindLocalPlayer(link, serial);
        if (player == nullptr) return kLinkNoId;  // the host refused it
        // At the last step, or once the connection is lost, the id is returned as it stands; it
        // may still be the request marker and so no real id.
        if (IsLinkPlayerId(player->id) || step == kAnswerSteps || link.clientLost) return player->id;
    }
    return kLinkNoId;
}

// The query player's id, registering it first when there is none yet.
uint16_t QueryPlayer(NetLink& link) {
    {
        LinkLock lock(link);
        if (link.queryId != 0) return link.queryId;
    }
    // Called outside the lock, because AddLocalPlayer takes the lock itself and waits.
    const int32_t id = AddLocalPlayer(link, "query", true);
    if (!IsLinkPlayerId(id)) return 0;
    LinkLock lock(link);
    // Cached, so every later request reuses the same query player.
    link.queryId = static_cast<uint16_t>(id);
    return link.queryId;
}

// Sends a request as the query player and waits for the host's answer of the same type.
bool Request(uint8_t type, const uint8_t* payload, int32_t length, LinkPacket& answer) {
    NetLink& link = Link();
    if (!Running(link)) return false;
    const uint16_t requester = QueryPlayer(link);
    if (requester == 0) return false;
    {
        LinkLock lock(link);
        link.replies.clear();  // stale answers of requests that ran out of time
    }
    std::vector<uint8_t> bytes;
    AppendLinkPacket(bytes, type, 0, requester, payload, length);
    if (!SendToHost(link, bytes.data(), bytes.size())) return false;
    // Only a reply of the same type counts; the first match is taken and removed, so each reply
    // answers one request. A lost connection ends the wait early with the timeout code.
    for (int step = 0; step < kAnswerSteps; ++step) {
        SleepMs(kAnswerStepMs);
        LinkLock lock(link);
        for (auto reply = link.replies.begin(); reply != link.replies.end(); ++reply) {
            if (reply->type != type) continue;
            answer = *reply;
            link.replies.erase(reply);
            return true;
        }
        if (link.clientLost) break;
    }
    SetSocketError(kSocketTimedOut);
    return false;
}

}  // namespace

bool LinkHost(int32_t port) {
    // Leaving first resets the whole state, so hosting never mixes with an earlier link.
    LinkLeave();
    NetLink& link = Link();
    if (port < 0 || port > 65535) return LeaveAfterFailure(kSocketInvalidArgument);
    {
        LinkLock lock(link);
        link.hosting = true;
    }
    SocketStart();
    // Marked at once, so LinkLeave after any later failure pairs this SocketStart with one
    // SocketStop.
    link.layerStarted = true;
    link.listenSocket = TcpListen(port);
    if (link.listenSocket < 0) return LeaveAfterFailure(SocketLastError());
    // Reads the entry's stored port, which TcpListen set to the bound local port; on port 0 this
    // is the port the OS chose.
    link.listenPort = static_cast<uint16_t>(SocketPeerPort(link.listenSocket));
    // The host is a client of itself. The listener takes every local
    // address, so loopback reaches it whatever the machine's name resolves to.
    const int32_t client = ConnectSocket(kLoopbackAddress, link.listenPort, kConnectTimeoutMs);
    if (client < 0) return LeaveAfterFailure(SocketLastError());
    SetClientSocket(link, client);
    // A thread that could not be started is reported as no buffer space.
    if (!StartLinkThread(link)) return LeaveAfterFailure(kSocketNoBuffers);
    SetSocketError(kSocketSuccess);
    return true;
}

bool LinkJoin(TextView host, int32_t port) {
    LinkLeave();
    NetLink& link = Link();
    if (port < 0 || port > 65535) return LeaveAfterFailure(kSocketInvalidArgument);
    SocketStart();
    link.layerStarted = true;
    uint32_t address = 0;
    if (!ResolveHostAddress(host, address)) return LeaveAfterFailure(SocketLastError());
    const int32_t client = ConnectSocket(address, static_cast<uint16_t>(port), kConnectTimeoutMs);
    if (client < 0) return LeaveAfterFailure(SocketLastError());
    SetClientSocket(link, client);
    if (!StartLinkThread(link)) return LeaveAfterFailure(kSocketNoBuffers);
    LinkPacket answer;
    // Request registers the query player before asking, so a join may wait twice about 5 s before
    // it fails.
    if (!Request(kLinkPresenceQuery, nullptr, 0, answer)) return LeaveAfterFailure(kSocketTimedOut);
    SetSocketError(kSocketSuccess);
    return true;
}

void LinkLeave() {
    NetLink& link = Link();
    // The stop request is set under the lock; the join then waits until the thread has closed its
    // connections.
    if (link.thread != kNoThread) {
        {
            LinkLock lock(link);
            link.stopRequest = true;
        }
        JoinThread(link.thread);  // the thread sees the request within one of its waits
        link.thread = kNoThread;
    }
    // What a thread that never ran leaves open.
    if (link.listenSocket >= 0) CloseSocketEntry(link.listenSocket);
    {
        PlatformMutexLock lock(link.sendLock);
        // The socket is closed and forgotten under sendLock, the lock that also guards sending on
        // it.
        if (link.clientSocket >= 0) CloseSocketEntry(link.clientSocket);
        link.clientSocket = -1;
    }
    // The link gives back exactly the one start it took.
    if (link.layerStarted) {
        link.layerStarted = false;
        SocketStop();
    }
    ResetLink(link);
}

bool LinkConnected() { return Running(Link()); }

void LinkSetOpen(int32_t open) {
    NetLink& link = Link();
    LinkLock lock(link);
    link.open = open != 0;
}

int32_t LinkHostPort() {
    NetLink& link = Link();
    return link.listenSocket >= 0 ? link.listenPort : 0;
}

int32_t LinkAddPlayer(TextView name) { return AddLocalPlayer(Link(), name, false); }

void LinkRemovePlayer(int32_t id) {
    if (!IsLinkPlayerId(id)) return;
    NetLink& link = Link();
    if (!Running(link)) return;
    std::vector<uint8_t> bytes;
    AppendLinkPacket(bytes, kLinkRemove, 0, static_cast<uint16_t>(id), nullptr, 0);
    SendToHost(link, bytes.data(), bytes.size());
}

int32_t LinkPlayerCount() {
    LinkPacket answer;
    return Request(kLinkCountQuery, nullptr, 0, answer) ? LinkPayloadWord(answer, 0) : 0;
}

int32_t LinkPlayerId(int32_t index) {
    // An index travels as 16 bits, so a wider one gives 0 without asking the host.
    if (index < 0 || index > 0xFFFF) return 0;
    uint8_t payload[2];
    StoreU16(payload, static_cast<uint16_t>(index));
    LinkPacket answer;
    return Request(kLinkIdQuery, payload, 2, answer) ? LinkPayloadWord(answer, 0) : 0;
}

BasicString LinkPlayerName(int32_t id) {
    if (id < 0 || id > 0xFFFF) return BasicString(kLinkNoData);
    uint8_t payload[2];
    StoreU16(payload, static_cast<uint16_t>(id));
    LinkPacket answer;
    if (!Request(kLinkNameQuery, payload, 2, answer)) return BasicString(kLinkNoData);
    // Ends the payload at its length, cut to 255, so it reads as C text; a zero byte inside the
    // name ends it sooner.
    answer.payload[answer.length < kMaxNameAnswer ? answer.length : kMaxNameAnswer] = 0;
    return BasicString(reinterpret_cast<const char*>(answer.payload));
}

bool LinkSendMessage(int32_t sender, int32_t receiver, TextView text) {
    NetLink& link = Link();
    if (!Running(link)) return false;
    // Receiver 0 is sent as kLinkEveryone; the text is cut to kLinkMaxPayload bytes.
    const uint16_t to = receiver == 0 ? kLinkEveryone : static_cast<uint16_t>(receiver);
    std::vector<uint8_t> bytes;
    AppendLinkPacket(bytes, kLinkMessage, to, static_cast<uint16_t>(sender), text.text,
                     text.length < kLinkMaxPayload ? text.length : kLinkMaxPayload);
    return SendToHost(link, bytes.data(), bytes.size());
}

BasicString LinkReceiveMessage(int32_t player) {
    NetLink& link = Link();
    std::string text;
    {
        LinkLock lock(link);
        for (LinkPlayer& local : link.localPlayers) {
            // Only the first local player with this id is served, and only its oldest message.
            if (local.id != player || local.messages.empty()) continue;
            text = std::move(local.messages.front().text);
            link.lastSender = local.messages.front().sender;
            local.messages.pop_front();
            break;
        }
    }
    // Made outside the lock: running out of memory here ends the program,
    // and the end leaves the link, which takes the lock.
    return BasicString(text.c_str());
}

int32_t LinkLastSender() { return Link().lastSender; }

int32_t LinkNextDeparture() {
    NetLink& link = Link();
    LinkLock lock(link);
    // Only the hosting program drains departures, oldest first.
    if (!link.hosting || link.departures.empty()) return 0;
    const uint16_t id = link.departures.front();
    link.departures.pop_front();
    return id;
}
