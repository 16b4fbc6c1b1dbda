// Fuzzes the network link's packet reader and what the host and a client do
// with the packets, without sockets. The input: two bytes that set the
// host's next id, then pieces of stream, each one byte that picks the
// connection (three of the host's, or the client's own; the high bit
// closes or opens the host), one byte of length and the bytes. Checked after
// every piece: packets are framed within the limit, everything the host
// queued for a connection is whole packets, ids are real and unique, names
// end within their field, and the queues stay within their limits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runtime/net/link_process.h"

namespace {

constexpr int32_t kSockets[] = {11, 12, 13};

void CheckPackets(const std::vector<LinkPacket>& packets) {
    for (const LinkPacket& packet : packets) {
        Check(packet.length <= kLinkMaxPayload, __LINE__);
        Check(packet.payload[packet.length] == 0, __LINE__);
    }
}

// The bytes queued for a connection must be whole, well-framed packets.
void CheckOutput(const LinkConnection& connection) {
    LinkStream stream;
    std::vector<LinkPacket> packets;
    Check(ReadLinkPackets(stream, connection.output.data(), static_cast<int64_t>(connection.output.size()),
                          connection.socket, packets),
          __LINE__);
    Check(stream.used == 0, __LINE__);
    for (const LinkPacket& packet : packets) {
        Check(packet.sender == 0 || packet.type == kLinkMessage, __LINE__);
        if (packet.type == kLinkRegistered) {
            Check(IsLinkPlayerId(packet.receiver) || packet.receiver == kLinkNoId, __LINE__);
            Check(packet.length == 0, __LINE__);
        }
        if (packet.type == kLinkMessage) Check(packet.receiver != kLinkEveryone, __LINE__);
    }
    Check(connection.output.size() <= kLinkMaxUnsentBytes + kLinkMaxPacket || connection.lost, __LINE__);
}

void CheckState(const NetLink& link) {
    std::set<uint16_t> ids;
    for (const LinkPlayer& player : link.players) {
        Check(IsLinkPlayerId(player.id), __LINE__);
        Check(player.id < link.nextId, __LINE__);
        Check(ids.insert(player.id).second, __LINE__);
        Check(memchr(player.name, 0, sizeof player.name) != nullptr, __LINE__);
        Check(player.messages.empty(), __LINE__);
    }
    Check(link.nextId >= kLinkFirstId && link.nextId <= kLinkLastId + 1, __LINE__);
    for (const LinkPlayer& player : link.localPlayers) {
        Check(player.messages.size() <= kLinkMaxQueuedMessages, __LINE__);
        Check(memchr(player.name, 0, sizeof player.name) != nullptr, __LINE__);
    }
    Check(link.replies.size() <= kLinkMaxReplies, __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 1u << 16) return 0;
    NetLink link;
    link.hosting = true;
    // Anywhere from the first id to past the last, so that running out is reachable.
    link.nextId = static_cast<uint16_t>(kLinkFirstId + (data[0] << 8 | data[1]) % (kLinkLastId - kLinkFirstId + 2));
    std::vector<LinkConnection> connections;
    for (int32_t socket : kSockets) connections.emplace_back().socket = socket;
    for (uint16_t id : {kLinkRegistrationSent, uint16_t{120}, kLinkRegistrationSent, uint16_t{0}}) {
        LinkPlayer& local = link.localPlayers.emplace_back();
        local.id = id;
        local.query = id == 0 ? 1 : 0;
    }
    LinkStream clientStream;
    std::vector<LinkPacket> packets;
    size_t at = 2;
    while (at + 2 <= size) {
        const uint8_t pick = data[at];
        const size_t length = data[at + 1] < size - at - 2 ? data[at + 1] : size - at - 2;
        const uint8_t* bytes = data + at + 2;
        at += 2 + length;
        if ((pick & 0x80) != 0) link.open = !link.open;
        const int which = pick & 3;
        packets.clear();
        if (which == 3) {
            if (!ReadLinkPackets(clientStream, bytes, static_cast<int64_t>(length), -1, packets)) clientStream = {};
            CheckPackets(packets);
            ProcessClientPackets(link, packets);
            std::vector<uint8_t> registrations;
            TakeRegistrations(link, registrations);
            LinkStream check;
            std::vector<LinkPacket> taken;
            Check(ReadLinkPackets(check, registrations.data(), static_cast<int64_t>(registrations.size()), -1, taken),
                  __LINE__);
            for (const LinkPacket& registration : taken) Check(registration.length == kLinkRegistrationBytes, __LINE__);
        } else {
            LinkConnection& connection = connections[which];
            if (connection.lost) continue;
            if (!ReadLinkPackets(connection.input, bytes, static_cast<int64_t>(length), connection.socket, packets)) {
                connection.lost = true;
            }
            CheckPackets(packets);
            ProcessHostPackets(link, connections, packets);
            for (LinkConnection& each : connections) {
                CheckOutput(each);
                // What a connection would have sent by now.
                if (each.output.size() > 4096) each.output.clear();
            }
            if (connection.lost) DropConnectionPlayers(link, connection.socket);
        }
        CheckState(link);
    }
    return 0;
}
