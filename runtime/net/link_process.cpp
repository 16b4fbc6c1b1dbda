/*
 * Applies whole link packets to the link's state. On a host, registrations, removals, relays and
 * answers change the player table and queue packets on the connections' output; on a client,
 * messages and answers go into the local players' queues and the reply queue. Every host output
 * goes through SendTo, which finds the connection by socket index and marks it lost once its
 * unsent bytes pass the limit, leaving the closing to the network thread. TakeRegistrations and
 * ProcessClientPackets share the registration marks: a requested player is encoded and marked
 * sent, and a sent one takes the next kLinkRegistered answer.
 */
#include "runtime/net/link_process.h"

#include <algorithm>
#include <cstring>

namespace {

// Lost connections are not found, so nothing more is queued on one already given up.
LinkConnection* FindConnection(std::vector<LinkConnection>& connections, int32_t socket) {
    for (LinkConnection& connection : connections) {
        if (connection.socket == socket && !connection.lost) return &connection;
    }
    return nullptr;
}

LinkPlayer* FindPlayer(std::vector<LinkPlayer>& players, uint16_t id) {
    for (LinkPlayer& player : players) {
        if (player.id == id) return &player;
    }
    return nullptr;
}

// Queues a packet on a connection; one that has let too much pile up is lost.
void SendTo(std::vector<LinkConnection>& connections, int32_t socket, uint8_t type, uint16_t receiver,
            uint16_t sender, const void* payload, int32_t length) {
    LinkConnection* connection = FindConnection(connections, socket);
    if (connection == nullptr) return;
    AppendLinkPacket(connection->output, type, receiver, sender, payload, length);
    // The packet is still appended; the lost mark only makes the thread drop the connection after
    // this pass.
    if (connection->output.size() > kLinkMaxUnsentBytes) connection->lost = true;
}

void RelayMessage(NetLink& link, std::vector<LinkConnection>& connections, const LinkPacket& packet) {
    if (packet.receiver != kLinkEveryone) {
        // Receivers not in the table are dropped.
        if (const LinkPlayer* player = FindPlayer(link.players, packet.receiver)) {
            SendTo(connections, player->connection, kLinkMessage, packet.receiver, packet.sender, packet.payload,
                   packet.length);
        }
        return;
    }
    // A broadcast is sent once per player, not once per connection, each copy addressed with that
    // player's id; query players and the sender itself are skipped.
    for (const LinkPlayer& player : link.players) {
        if (player.query != 0 || player.id == packet.sender) continue;
        SendTo(connections, player.connection, kLinkMessage, player.id, packet.sender, packet.payload, packet.length);
    }
}

void Register(NetLink& link, std::vector<LinkConnection>& connections, const LinkPacket& packet) {
    LinkRegistration registration;
    if (!DecodeLinkRegistration(packet, registration)) return;
    // A refusal is answered too: a client would otherwise keep waiting, and
    // give the next id it gets to this player instead of a later one.
    if (!link.open || link.nextId > kLinkLastId) {
        SendTo(connections, packet.connection, kLinkRegistered, kLinkNoId, 0, nullptr, 0);
        return;
    }
    // Ids come from nextId, which only increases here, so a removed player's id is not handed out
    // again by this code.
    LinkPlayer& player = link.players.emplace_back();
    player.connection = packet.connection;  // the connection itself, not its place in a list
    player.id = link.nextId++;
    player.query = registration.query;
    player.hosted = registration.hosted;
    player.field = registration.field;
    std::memcpy(player.name, registration.name, sizeof player.name);
    SendTo(connections, packet.connection, kLinkRegistered, player.id, 0, nullptr, 0);
}

// The departure is queued only when the id was in the table, so a repeated removal queues nothing.
void RemovePlayer(NetLink& link, uint16_t id) {
    const auto found = std::find_if(link.players.begin(), link.players.end(),
                                    [id](const LinkPlayer& player) { return player.id == id; });
    if (found == link.players.end()) return;
    link.departures.push_back(id);
    link.players.erase(found);
}

// The answer goes to the requester's registered connection with the requester as receiver and 0 as
// sender, the mark ProcessClientPackets looks for in host answers.
void Answer(NetLink& link, std::vector<LinkConnection>& connections, const LinkPacket& packet) {
    const LinkPlayer* requester = FindPlayer(link.players, packet.sender);
    if (requester == nullptr) return;  // no table entry, no answer
    uint8_t payload[kLinkNameBytes];
    // Most answers are one 16-bit word; the name answer sets its own length.
    int32_t length = 2;
    switch (packet.type) {
        case kLinkCountQuery: {
            const auto count = std::count_if(link.players.begin(), link.players.end(),
                                             [](const LinkPlayer& player) { return player.query == 0; });
            StoreU16(payload, static_cast<uint16_t>(count));
            break;
        }
        case kLinkIdQuery: {
            if (packet.length < 2) return;
            // The index counts only non-query players, in table order: with the table [query 101,
            // 102, 103], index 1 gives 103; an index past the end leaves id 0.
            int32_t index = LinkPayloadWord(packet, 0);
            uint16_t id = 0;
            for (const LinkPlayer& player : link.players) {
                if (player.query != 0) continue;
                if (index-- == 0) {
                    id = player.id;
                    break;
                }
            }
            StoreU16(payload, id);
            break;
        }
        case kLinkNameQuery: {
            if (packet.length < 2) return;
            const LinkPlayer* player = FindPlayer(link.players, LinkPayloadWord(packet, 0));
            // A table name is zero-terminated within its 128 bytes, so at most 127 bytes are
            // copied and they fit payload.
            const char* name = player != nullptr ? player->name : kLinkNoData;
            length = static_cast<int32_t>(std::strlen(name));
            std::memcpy(payload, name, static_cast<size_t>(length));
            break;
        }
        // Reached only for kLinkPresenceQuery, since ProcessHostPackets calls Answer for the four
        // query types alone.
        default:  // kLinkPresenceQuery
            StoreU16(payload, 1);
            break;
    }
    SendTo(connections, requester->connection, packet.type, packet.sender, 0, payload, length);
}

}  // namespace

// Packets are handled in arrival order, so a later packet in the batch sees the table as the
// earlier ones left it.
void ProcessHostPackets(NetLink& link, std::vector<LinkConnection>& connections,
                        const std::vector<LinkPacket>& packets) {
    for (const LinkPacket& packet : packets) {
        switch (packet.type) {
            case kLinkMessage: RelayMessage(link, connections, packet); break;
            case kLinkRegister: Register(link, connections, packet); break;
            case kLinkRemove: RemovePlayer(link, packet.sender); break;
            case kLinkCountQuery:
            case kLinkIdQuery:
            case kLinkNameQuery:
            case kLinkPresenceQuery: Answer(link, connections, packet); break;
            default: break;  // answers and unknown types mean nothing to a host
        }
    }
}

// Erase returns the next element, which keeps the walk valid; every player on that socket leaves,
// hosted ones too.
void DropConnectionPlayers(NetLink& link, int32_t socket) {
    for (auto player = link.players.begin(); player != link.players.end();) {
        if (player->connection == socket) {
            link.departures.push_back(player->id);
            player = link.players.erase(player);
        } else {
            ++player;
        }
    }
}

void ProcessClientPackets(NetLink& link, const std::vector<LinkPacket>& packets) {
    for (const LinkPacket& packet : packets) {
        if (packet.type == kLinkMessage) {
            const char* text = reinterpret_cast<const char*>(packet.payload);
            for (LinkPlayer& player : link.localPlayers) {
                // A broadcast reaches each non-query local player; an addressed message reaches
                // only the player with that id, whether it is a query player or not.
                const bool addressed = packet.receiver == kLinkEveryone ? player.query == 0 : player.id == packet.receiver;
                // A program that never reads its messages loses the newest, not its memory.
                if (!addressed || player.messages.size() >= kLinkMaxQueuedMessages) continue;
                // The text ends at the first zero byte, and the zero stored after every payload
                // keeps it from running past the packet.
                player.messages.push_back(LinkMessage{packet.sender, std::string(text)});
            }
            continue;
        }
        // Only messages are taken from other senders; any other packet type not sent by 0 is
        // dropped.
        if (packet.sender != 0) continue;  // answers come from the host as sender 0
        if (packet.type == kLinkRegistered) {
            const auto waiting = std::find_if(link.localPlayers.begin(), link.localPlayers.end(),
                                              [](const LinkPlayer& player) { return player.id == kLinkRegistrationSent; });
            // The first local player in list order still marked sent takes the id, so answers are
            // matched to registrations by order.
            if (waiting == link.localPlayers.end()) continue;
            if (IsLinkPlayerId(packet.receiver)) {
                waiting->id = packet.receiver;
            } else {
                link.localPlayers.erase(waiting);  // refused: it will never get an id
            }
        } else if (packet.type >= 100 && link.replies.size() < kLinkMaxReplies) {
            link.replies.push_back(packet);
        }
    }
}

// Runs under the link's lock in each network thread pass; the packets gathered in out are sent
// after the lock is released.
void TakeRegistrations(NetLink& link, std::vector<uint8_t>& out) {
    for (LinkPlayer& player : link.localPlayers) {
        if (player.id != kLinkRegistrationRequested) continue;
        LinkRegistration registration;
        registration.field = player.field;
        registration.query = player.query;
        registration.hosted = player.hosted;
        std::memcpy(registration.name, player.name, sizeof registration.name);
        uint8_t payload[kLinkRegistrationBytes];
        EncodeLinkRegistration(registration, payload);
        AppendLinkPacket(out, kLinkRegister, 0, 0, payload, kLinkRegistrationBytes);
        // The sent mark keeps a player from being registered twice in later passes and makes it
        // the one the next kLinkRegistered answer goes to.
        player.id = kLinkRegistrationSent;
    }
}
