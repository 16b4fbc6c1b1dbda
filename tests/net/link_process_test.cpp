// The link's packet reader and the host's processing, apart from any socket:
// framing across every cut of a stream, and the host's player table at its limits.
#include "runtime/net/link_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/raw_peer.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Renders each packet as type/receiver/sender/connection:payload, so two packet lists compare in
// one EXPECT and a mismatch prints the whole sequence; it also checks that a zero byte follows
// every payload.
std::string Describe(const std::vector<LinkPacket>& packets) {
    std::string text;
    for (const LinkPacket& packet : packets) {
        text += std::to_string(packet.type) + "/" + std::to_string(packet.receiver) + "/" +
                std::to_string(packet.sender) + "/" + std::to_string(packet.connection) + ":" +
                std::string(reinterpret_cast<const char*>(packet.payload), packet.length) + ";";
        EXPECT_EQ(packet.payload[packet.length], 0);  // a zero byte follows the payload
    }
    return text;
}

// A host's state with three connections that only collect output.
struct HostFixture {
    NetLink link;
    std::vector<LinkConnection> connections;

    // Marks the link as hosting and makes connections with sockets 5, 6 and 7 in that order; a
    // test below relies on connections[1] being socket 6.
    HostFixture() {
        link.hosting = true;
        for (int32_t socket : {5, 6, 7}) connections.emplace_back().socket = socket;
    }

    // Frames bytes with a fresh LinkStream, so each call must hold only whole packets; every
    // packet read carries this connection number, and the host then handles them, queueing any
    // answers on the connections' output.
    void Process(int32_t connection, const std::string& bytes) {
        LinkStream stream;
        std::vector<LinkPacket> packets;
        ASSERT_TRUE(ReadLinkPackets(stream, reinterpret_cast<const uint8_t*>(bytes.data()),
                                    static_cast<int64_t>(bytes.size()), connection, packets));
        ProcessHostPackets(link, connections, packets);
    }

    // The packets queued for a connection, taken.
    std::vector<LinkPacket> Output(int32_t socket) {
        // Frames the matching connection's queued output; a stream.used of 0 shows it ended on a
        // packet boundary, and clearing it means the next call sees only later answers. An unknown
        // socket gives no packets.
        for (LinkConnection& connection : connections) {
            if (connection.socket != socket) continue;
            LinkStream stream;
            std::vector<LinkPacket> packets;
            EXPECT_TRUE(ReadLinkPackets(stream, connection.output.data(), static_cast<int64_t>(connection.output.size()),
                                        socket, packets));
            EXPECT_EQ(stream.used, 0);
            connection.output.clear();
            return packets;
        }
        return {};
    }
};

}  // namespace

// The four packets cover a receiver of 0xFFFF, an empty payload, a 136-byte registration and a
// 1024-byte payload: 1193 bytes (four 7-byte headers plus 5, 0, 136 and 1024). The whole-stream
// parse is what every split must reproduce.
TEST(LinkPackets, AStreamCutAnywhereGivesTheSamePackets) {
    const std::string stream = rawpeer::Encode(3, 0xFFFF, 0x0102, "hello") + rawpeer::Encode(104, 0, 0x6566, "") +
                               rawpeer::Encode(1, 0, 0, rawpeer::Registration("name")) +
                               rawpeer::Encode(103, 0x7F00, 0, std::string(1024, 'q'));
    LinkStream whole;
    std::vector<LinkPacket> expected;
    ASSERT_TRUE(ReadLinkPackets(whole, reinterpret_cast<const uint8_t*>(stream.data()),
                                static_cast<int64_t>(stream.size()), 9, expected));
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected[0].receiver, 0xFFFF);
    EXPECT_EQ(expected[0].sender, 0x0102);
    EXPECT_EQ(expected[3].length, 1024);
    const std::string want = Describe(expected);
    const std::vector<uint8_t> bytes = Bytes(stream);
    // Splits the stream into three calls on one LinkStream; with cut 0 and second 0 the first two
    // calls get no bytes and the third gets everything, so empty reads must succeed too.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        // Stepping the second cut by 97 runs about 8,000 splits instead of the roughly 713,000
        // pairs of every cut.
        for (size_t second = cut; second <= bytes.size(); second += 97) {
            LinkStream parts;
            std::vector<LinkPacket> packets;
            ASSERT_TRUE(ReadLinkPackets(parts, bytes.data(), static_cast<int64_t>(cut), 9, packets));
            ASSERT_TRUE(ReadLinkPackets(parts, bytes.data() + cut, static_cast<int64_t>(second - cut), 9, packets));
            ASSERT_TRUE(ReadLinkPackets(parts, bytes.data() + second, static_cast<int64_t>(bytes.size() - second), 9,
                                        packets));
            ASSERT_EQ(Describe(packets), want) << cut << " " << second;
            EXPECT_EQ(parts.used, 0);
        }
    }
    LinkStream single;
    std::vector<LinkPacket> packets;
    // One byte per call splits every header and payload at each of its bytes.
    for (const uint8_t byte : bytes) ASSERT_TRUE(ReadLinkPackets(single, &byte, 1, 9, packets));
    EXPECT_EQ(Describe(packets), want);
}

// Each header declares a payload over 1024 bytes and carries none; fed in two parts at every cut,
// at least one call must fail, and no packet may come out.
TEST(LinkPackets, ALengthAboveTheLimitCannotBeFramed) {
    for (const int length : {1025, 4096, 65535}) {
        SCOPED_TRACE(length);
        const std::string header = rawpeer::Encode(3, 1, 2, "", length);
        for (size_t cut = 0; cut <= header.size(); ++cut) {
            LinkStream stream;
            std::vector<LinkPacket> packets;
            const bool first = ReadLinkPackets(stream, reinterpret_cast<const uint8_t*>(header.data()),
                                               static_cast<int64_t>(cut), 1, packets);
            const bool second = ReadLinkPackets(stream, reinterpret_cast<const uint8_t*>(header.data()) + cut,
                                                static_cast<int64_t>(header.size() - cut), 1, packets);
            EXPECT_FALSE(first && second) << cut;
            EXPECT_TRUE(packets.empty());
        }
    }
}

// AppendLinkPacket must give the same header and payload bytes as the peer's own encoder.
TEST(LinkPackets, PacketsBuiltHereAreThePeersBytes) {
    std::vector<uint8_t> out;
    AppendLinkPacket(out, 3, 0xFFFF, 0x1234, "text", 4);
    EXPECT_EQ(std::string(out.begin(), out.end()), rawpeer::Encode(3, 0xFFFF, 0x1234, "text"));
    LinkRegistration registration;
    registration.value = 0x01020304;
    registration.field = 0x0506;
    registration.query = 1;
    registration.hosted = 1;
    CopyLinkName(registration.name, "somebody", 8);
    uint8_t payload[kLinkRegistrationBytes];
    EncodeLinkRegistration(registration, payload);
    // The peer's Registration always writes zero for the 4-byte value, so 0x01020304 is written
    // here least significant byte first, and the peer's bytes from offset 4 follow it.
    std::string expected("\x04\x03\x02\x01", 4);
    expected += rawpeer::Registration("somebody", 1, 1, 0x0506).substr(4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload), kLinkRegistrationBytes), expected);
}

// From 65278, the first two registrations get 65278 and 65279; the third is answered with
// kLinkNoId and adds no player.
TEST(LinkHost, IdsStopAt65279AndRefusalsAreAnswered) {
    HostFixture host;
    host.link.nextId = 65278;
    for (int i = 0; i < 3; ++i) host.Process(5, rawpeer::Encode(1, 0, 0, rawpeer::Registration("p")));
    const std::vector<LinkPacket> answers = host.Output(5);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].receiver, 65278);
    EXPECT_EQ(answers[1].receiver, 65279);
    EXPECT_EQ(answers[2].receiver, kLinkNoId);
    EXPECT_EQ(host.link.players.size(), 2u);
    // A closed host answers with the refusal too.
    host.link.nextId = 200;
    host.link.open = false;
    host.Process(6, rawpeer::Encode(1, 0, 0, rawpeer::Registration("q")));
    ASSERT_EQ(host.Output(6).size(), 1u);
    EXPECT_EQ(host.link.players.size(), 2u);
}

// Each player keeps the connection its registration came on plus the field, name, query and hosted
// values it carried, and each registration gets one answer on its own connection.
TEST(LinkHost, PlayersBelongToTheConnectionTheyCameOn) {
    HostFixture host;
    host.Process(7, rawpeer::Encode(1, 0, 0, rawpeer::Registration("on seven", 0, 0, 0x4321)));
    host.Process(6, rawpeer::Encode(1, 0, 0, rawpeer::Registration("on six", 1, 1)));
    ASSERT_EQ(host.link.players.size(), 2u);
    EXPECT_EQ(host.link.players[0].connection, 7);
    EXPECT_EQ(host.link.players[0].field, 0x4321);
    EXPECT_STREQ(host.link.players[0].name, "on seven");
    EXPECT_EQ(host.link.players[1].connection, 6);
    EXPECT_EQ(host.link.players[1].query, 1);
    EXPECT_EQ(host.link.players[1].hosted, 1);
    EXPECT_EQ(host.Output(7).size(), 1u);
    EXPECT_EQ(host.Output(6).size(), 1u);
    // A connection gone: its players leave, their ids queued as departures.
    DropConnectionPlayers(host.link, 7);
    ASSERT_EQ(host.link.players.size(), 1u);
    // 101 is the id the first registration got from a fresh NetLink: the player on connection 7.
    EXPECT_EQ(host.link.departures.front(), 101);
    // Sending to a lost connection drops the bytes instead of queueing them.
    host.connections[1].lost = true;  // socket 6
    host.Process(5, rawpeer::Encode(3, 102, 9, "to a lost one"));
    EXPECT_TRUE(host.connections[1].output.empty());
}

// All three local players wait with kLinkRegistrationSent, and the type-2 answers go to them in
// order: a gets 120, b is refused by kLinkNoId and removed, q gets 122, and 130 finds no one
// waiting.
TEST(LinkClient, AnswersAndMessagesGoWhereTheyBelong) {
    NetLink link;
    for (const char* name : {"a", "b", "q"}) {
        LinkPlayer& player = link.localPlayers.emplace_back();
        CopyLinkName(player.name, name, 1);
        player.id = kLinkRegistrationSent;
        player.query = name[0] == 'q' ? 1 : 0;
    }
    // Type-101 packets count only from sender 0, so the word 3 becomes the single reply and the
    // word 9 from sender 5 is dropped.
    const std::string bytes = rawpeer::Encode(2, 120, 0, "") + rawpeer::Encode(2, kLinkNoId, 0, "") +
                              rawpeer::Encode(2, 122, 0, "") + rawpeer::Encode(2, 130, 0, "") +  // nobody waits
                              rawpeer::Encode(3, 0xFFFF, 7, "all") + rawpeer::Encode(3, 122, 7, "to q") +
                              rawpeer::Encode(101, 122, 0, rawpeer::Word(3)) +
                              rawpeer::Encode(101, 122, 5, rawpeer::Word(9));  // not from the host
    LinkStream stream;
    std::vector<LinkPacket> packets;
    ASSERT_TRUE(ReadLinkPackets(stream, reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<int64_t>(bytes.size()), -1, packets));
    ProcessClientPackets(link, packets);
    ASSERT_EQ(link.localPlayers.size(), 2u);  // "b" was refused and is gone
    EXPECT_EQ(link.localPlayers[0].id, 120);
    EXPECT_EQ(link.localPlayers[1].id, 122);
    ASSERT_EQ(link.localPlayers[0].messages.size(), 1u);
    EXPECT_EQ(link.localPlayers[0].messages.front().text, "all");
    ASSERT_EQ(link.localPlayers[1].messages.size(), 1u);  // a query player gets no broadcast
    EXPECT_EQ(link.localPlayers[1].messages.front().text, "to q");
    ASSERT_EQ(link.replies.size(), 1u);
    EXPECT_EQ(LinkPayloadWord(link.replies.front(), 0), 3);
}

// kLinkMaxQueuedMessages + 10 messages to one player and 100 count queries show that both queues
// stop at their limits instead of growing with the input.
TEST(LinkClient, UnreadMessagesAndAnswersStopPilingUp) {
    NetLink link;
    link.localPlayers.emplace_back().id = 101;
    std::vector<LinkPacket> packets(kLinkMaxQueuedMessages + 10);
    for (LinkPacket& packet : packets) {
        packet.type = kLinkMessage;
        packet.receiver = 101;
    }
    for (int i = 0; i < 100; ++i) {
        LinkPacket& reply = packets.emplace_back();
        reply.type = kLinkCountQuery;
    }
    ProcessClientPackets(link, packets);
    EXPECT_EQ(link.localPlayers[0].messages.size(), kLinkMaxQueuedMessages);
    EXPECT_EQ(link.replies.size(), kLinkMaxReplies);
}
