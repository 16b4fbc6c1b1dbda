// The hosting link in the test process against raw peers on loopback:
// registrations and ids, relayed messages, answers to requests, departures,
// and hostile peers that must neither crash nor stall it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "net/link_fixture.h"
#include "runtime/host/program_end.h"
#include "support/child_program.h"

namespace {

const std::string kOne = rawpeer::Word(1);

}  // namespace

TEST_F(LinkTest, PlayersGetIdsFromOneHundredAndOneInOrderOfRegistration) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0) << Str(SocketErrorText());
    EXPECT_TRUE(LinkConnected());
    EXPECT_EQ(LinkAddPlayer("host player"), 101);
    RawClient alice(port);
    RawClient bob(port);
    EXPECT_EQ(alice.Register("alice"), 102);
    EXPECT_EQ(bob.Register("bob"), 103);
    EXPECT_EQ(LinkAddPlayer("second"), 104);
    EXPECT_EQ(alice.Register("alice's query", 1), 105);
    // Counts and lists leave query players out; numbers in payloads are little-endian.
    EXPECT_EQ(alice.Ask(101, 102), std::string("\x04\x00", 2));
    EXPECT_EQ(alice.Ask(102, 105, rawpeer::Word(1)), std::string("\x66\x00", 2));  // index 1: 102
    EXPECT_EQ(alice.Ask(102, 102, rawpeer::Word(4)), rawpeer::Word(0));             // past the end
    EXPECT_EQ(alice.Ask(103, 102, rawpeer::Word(103)), "bob");
    EXPECT_EQ(alice.Ask(103, 102, rawpeer::Word(999)), "NO_DATA");
    EXPECT_EQ(alice.Ask(104, 102), kOne);
    // The hosting program asks through a query player of its own, registered on first use.
    EXPECT_EQ(LinkPlayerCount(), 4);
    EXPECT_EQ(alice.Ask(101, 102), rawpeer::Word(4));
    const int expected[] = {101, 102, 103, 104, 0};
    for (int index = 0; index < 5; ++index) EXPECT_EQ(LinkPlayerId(index), expected[index]) << index;
    EXPECT_EQ(Str(LinkPlayerName(103)), "bob");
    EXPECT_EQ(Str(LinkPlayerName(104)), "second");
    EXPECT_EQ(Str(LinkPlayerName(4242)), "NO_DATA");  // the host's answer for an id not in its table
    // A requester that is not in the table gets no answer.
    EXPECT_EQ(alice.Ask(104, 7777, {}, 300), "-");
    EXPECT_EQ(alice.Ask(104, 102), kOne);
}

TEST_F(LinkTest, MessagesReachTheirReceiversOnceAndBroadcastsSkipTheSender) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    ASSERT_EQ(LinkAddPlayer("host"), 101);
    RawClient alice(port);
    RawClient bob(port);
    ASSERT_EQ(alice.Register("alice"), 102);
    ASSERT_EQ(bob.Register("bob"), 103);
    ASSERT_EQ(alice.Register("query", 1), 104);

    ASSERT_TRUE(alice.Send(3, 0xFFFF, 102, "hello all"));
    const rawpeer::Packet atBob = bob.NextOfType(3);
    EXPECT_EQ(atBob.receiver, 103);
    EXPECT_EQ(atBob.sender, 102);
    EXPECT_EQ(atBob.payload, "hello all");
    // Neither alice nor her query player got a copy: the answer is the next thing she reads.
    ASSERT_TRUE(alice.Send(104, 0, 102));
    EXPECT_EQ(alice.Next().type, 104);
    // The hosting program's own player has it exactly once, although the host
    // both saw the packet and relayed it to its own connection.
    ASSERT_TRUE(Eventually([] { return Str(LinkReceiveMessage(101)) == "hello all"; }));
    EXPECT_EQ(LinkLastSender(), 102);
    rawpeer::Nap(200);
    EXPECT_EQ(Str(LinkReceiveMessage(101)), "");

    // One receiver; a receiver that is not in the table is dropped.
    ASSERT_TRUE(alice.Send(3, 5000, 102, "nobody"));
    ASSERT_TRUE(alice.Send(3, 103, 102, "just bob"));
    const rawpeer::Packet direct = bob.NextOfType(3);
    EXPECT_EQ(direct.payload, "just bob");
    EXPECT_EQ(direct.receiver, 103);

    // From the hosting program: to all, and to one.
    ASSERT_TRUE(LinkSendMessage(101, 0, "from the host"));
    const rawpeer::Packet atAlice = alice.NextOfType(3);
    EXPECT_EQ(atAlice.receiver, 102);
    EXPECT_EQ(atAlice.sender, 101);
    EXPECT_EQ(atAlice.payload, "from the host");
    EXPECT_EQ(bob.NextOfType(3).payload, "from the host");
    ASSERT_TRUE(LinkSendMessage(101, 103, std::string(3000, 'z').c_str()));
    EXPECT_EQ(bob.NextOfType(3).payload, std::string(1024, 'z'));  // at most 1024 bytes go
    ASSERT_TRUE(alice.Send(104, 0, 102));
    EXPECT_EQ(alice.Next().type, 104);
    rawpeer::Nap(100);
    EXPECT_EQ(Str(LinkReceiveMessage(101)), "");  // the host's own broadcast skipped its sender
    // Messages wait, in order, until taken.
    ASSERT_TRUE(bob.Send(3, 101, 103, "one"));
    ASSERT_TRUE(bob.Send(3, 101, 103, "two"));
    ASSERT_TRUE(Eventually([] { return Str(LinkReceiveMessage(101)) == "one"; }));
    EXPECT_EQ(Str(LinkReceiveMessage(101)), "two");
    EXPECT_EQ(LinkLastSender(), 103);
}

TEST_F(LinkTest, PlayersLeaveWithTheirConnectionOrOnRequest) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    ASSERT_EQ(LinkAddPlayer("host"), 101);
    auto alice = std::make_unique<RawClient>(port);
    RawClient bob(port);
    ASSERT_EQ(alice->Register("alice"), 102);
    ASSERT_EQ(alice->Register("alice 2"), 103);
    ASSERT_EQ(bob.Register("bob"), 104);
    ASSERT_EQ(bob.Register("bob 2"), 105);
    EXPECT_EQ(LinkNextDeparture(), 0);
    alice.reset();  // her connection closes
    ASSERT_TRUE(Eventually([] { return LinkPlayerCount() == 3; }));
    EXPECT_EQ(LinkNextDeparture(), 102);
    EXPECT_EQ(LinkNextDeparture(), 103);
    EXPECT_EQ(LinkNextDeparture(), 0);
    ASSERT_TRUE(bob.Send(4, 0, 105));
    ASSERT_TRUE(Eventually([] { return LinkPlayerCount() == 2; }));
    EXPECT_EQ(LinkNextDeparture(), 105);
    LinkRemovePlayer(0);  // outside 1 to 65279: nothing is sent
    LinkRemovePlayer(65280);
    LinkRemovePlayer(101);
    ASSERT_TRUE(Eventually([] { return LinkPlayerCount() == 1; }));
    EXPECT_EQ(LinkNextDeparture(), 101);
    EXPECT_EQ(LinkPlayerId(0), 104);
}

// The connection a player registered on is remembered as itself: after a
// connection before it has gone, players still reach the right peer.
TEST_F(LinkTest, APlayerStaysWithTheConnectionItRegisteredOn) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    auto first = std::make_unique<RawClient>(port);
    RawClient second(port);
    RawClient third(port);
    ASSERT_EQ(first->Register("first"), 101);
    ASSERT_EQ(second.Register("second"), 102);
    ASSERT_EQ(third.Register("third"), 103);
    first.reset();
    ASSERT_TRUE(Eventually([] { return LinkNextDeparture() == 101; }));
    ASSERT_EQ(third.Register("third's other"), 104);
    ASSERT_EQ(second.Register("second's other"), 105);
    const struct {
        int receiver;
        const RawClient* at;
    } routes[] = {{104, &third}, {103, &third}, {105, &second}, {102, &second}};
    for (const auto& route : routes) {
        SCOPED_TRACE(route.receiver);
        ASSERT_TRUE(second.Send(3, route.receiver, 102, "for " + std::to_string(route.receiver)));
        const rawpeer::Packet packet = route.at->NextOfType(3);
        EXPECT_EQ(packet.receiver, route.receiver);
        EXPECT_EQ(packet.payload, "for " + std::to_string(route.receiver));
    }
}

TEST_F(LinkTest, AClosedHostTakesNoNewConnectionsAndRefusesRegistrations) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    RawClient early(port);
    ASSERT_EQ(early.Register("early"), 101);
    LinkSetOpen(0);
    EXPECT_EQ(early.Register("too late"), 0xFF00);  // refused at once, not left waiting
    RawClient late(port);  // the connection waits unaccepted
    ASSERT_TRUE(late.Send(1, 0, 0, rawpeer::Registration("late")));
    EXPECT_EQ(late.Next(300).type, -1);
    LinkSetOpen(1);
    const rawpeer::Packet answer = late.NextOfType(2);
    EXPECT_EQ(answer.receiver, 102);
    EXPECT_EQ(early.Register("now"), 103);
}

TEST_F(LinkTest, AHugeAnnouncedLengthClosesOnlyThatConnection) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    RawClient good(port);
    ASSERT_EQ(good.Register("good"), 101);
    for (const int length : {65535, 1025}) {
        SCOPED_TRACE(length);
        RawClient evil(port);
        const int id = evil.Register("evil");
        ASSERT_GT(id, 101);
        ASSERT_TRUE(evil.connection.Send(rawpeer::Encode(3, 101, id, std::string(2000, 'e'), length)));
        EXPECT_TRUE(evil.connection.ClosedWithin(5000));
        ASSERT_TRUE(Eventually([&] { return LinkNextDeparture() == id; }));
        EXPECT_EQ(good.Ask(104, 101), kOne);
        EXPECT_EQ(good.Next(100).type, -1);  // none of the evil bytes reached anyone
    }
    // The largest payload is fine.
    RawClient big(port);
    const int bigId = big.Register("big");
    ASSERT_TRUE(big.Send(3, 101, bigId, std::string(1024, 'b')));
    EXPECT_EQ(good.NextOfType(3).payload, std::string(1024, 'b'));
    EXPECT_TRUE(LinkConnected());
}

TEST_F(LinkTest, PacketsCutIntoSingleBytesAreFramedWhole) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    RawClient listener(port);
    ASSERT_EQ(listener.Register("listener"), 101);
    RawClient slow(port);
    const std::string bytes = rawpeer::Encode(1, 0, 0, rawpeer::Registration("slow")) +
                              rawpeer::Encode(3, 101, 102, "one byte at a time") + rawpeer::Encode(104, 0, 102);
    for (const char byte : bytes) {
        ASSERT_TRUE(slow.connection.Send(&byte, 1));
        rawpeer::Nap(1);
    }
    EXPECT_EQ(slow.NextOfType(2).receiver, 102);
    EXPECT_EQ(listener.NextOfType(3).payload, "one byte at a time");
    EXPECT_EQ(slow.NextOfType(104).payload, kOne);
}

// A peer stalled inside a packet holds nobody else up, and its packet counts
// once its rest arrives.
TEST_F(LinkTest, AStalledPeerHoldsNobodyUp) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    RawClient stalled(port);
    ASSERT_EQ(stalled.Register("stalled"), 101);
    const std::string message = rawpeer::Encode(3, 0xFFFF, 101, std::string(100, 's'));
    ASSERT_TRUE(stalled.connection.Send(message.substr(0, 4)));  // inside the header
    RawClient other(port);
    EXPECT_EQ(other.Register("other"), 102);
    EXPECT_EQ(other.Ask(101, 102), rawpeer::Word(2));
    ASSERT_TRUE(stalled.connection.Send(message.substr(4, 20)));  // inside the payload
    rawpeer::Nap(100);
    EXPECT_EQ(other.Ask(104, 102), kOne);
    ASSERT_TRUE(stalled.connection.Send(message.substr(24)));
    EXPECT_EQ(other.NextOfType(3).payload, std::string(100, 's'));
}

TEST_F(LinkTest, PacketsTooShortForTheirTypeAreIgnored) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    RawClient peer(port);
    ASSERT_EQ(peer.Register("peer"), 101);
    const struct {
        int type;
        int length;
    } cases[] = {{1, 0}, {1, 8}, {1, 135}, {102, 0}, {102, 1}, {103, 0}, {103, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " with " + std::to_string(c.length));
        ASSERT_TRUE(peer.Send(c.type, 0, 101, rawpeer::Registration("short").substr(0, c.length)));
        // The next answer is the presence check's: the short packet got none.
        ASSERT_TRUE(peer.Send(104, 0, 101));
        const rawpeer::Packet answer = peer.Next();
        EXPECT_EQ(answer.type, 104);
    }
    EXPECT_EQ(peer.Ask(101, 101), rawpeer::Word(1));  // nobody registered
    EXPECT_EQ(peer.Register("full"), 102);
}

TEST_F(LinkTest, NamesAreCutTo127Bytes) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    RawClient peer(port);
    // A name that fills its whole field, with no zero byte to end it.
    const int full = peer.Register(std::string(128, 'n'));
    EXPECT_EQ(peer.Ask(103, full, rawpeer::Word(full)), std::string(127, 'n'));
    const int local = LinkAddPlayer(std::string(300, 'm').c_str());
    EXPECT_EQ(Str(LinkPlayerName(local)), std::string(127, 'm'));
}

TEST_F(LinkTest, The129thConnectionIsAcceptedAndClosed) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    // The host's own connection is one of the 128.
    std::vector<std::unique_ptr<RawClient>> peers;
    for (int i = 0; i < 127; ++i) {
        peers.push_back(std::make_unique<RawClient>(port));
        ASSERT_EQ(peers.back()->Register("p" + std::to_string(i)), 101 + i);
    }
    RawClient extra(port);
    EXPECT_TRUE(extra.connection.ClosedWithin(5000));
    // A place that comes free is taken again.
    peers.front().reset();
    ASSERT_TRUE(Eventually([] { return LinkNextDeparture() == 101; }));
    RawClient again(port);
    EXPECT_EQ(again.Register("again"), 228);
}

// Failures inside the network thread close connections; they never end the
// program (the fixture fails the run if anything does).
TEST_F(LinkTest, AFullSocketTableOnlyTurnsNewPeersAway) {
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    RawClient before(port);
    ASSERT_EQ(before.Register("before"), 101);
    std::vector<int32_t> fillers;
    for (int32_t index = UdpOpen(0); index >= 0; index = UdpOpen(0)) fillers.push_back(index);
    ASSERT_EQ(SocketLastError(), 8);
    RawClient turnedAway(port);
    EXPECT_TRUE(turnedAway.connection.ClosedWithin(5000));
    EXPECT_EQ(before.Ask(104, 101), kOne);
    SocketClose(fillers.back());
    RawClient after(port);
    EXPECT_EQ(after.Register("after"), 102);
    EXPECT_TRUE(LinkConnected());
    EXPECT_FALSE(Host().ending);
}

TEST_F(LinkTest, LeavingClosesTheLinkAndGivesBackItsStart) {
    const int32_t own = UdpOpen(0);
    ASSERT_GE(own, 0);
    const uint16_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    RawClient peer(port);
    ASSERT_EQ(peer.Register("peer"), 101);
    LinkLeave();
    EXPECT_TRUE(peer.connection.ClosedWithin(5000));
    EXPECT_FALSE(LinkConnected());
    EXPECT_EQ(LinkHostPort(), 0);
    EXPECT_EQ(LinkPlayerCount(), 0);  // nothing answers, at once
    EXPECT_EQ(LinkAddPlayer("x"), 0);
    EXPECT_EQ(LinkNextDeparture(), 0);
    // A failed host or join leaves the same way: the program's own socket
    // stays, and closes with the program's own last stop.
    rawpeer::Listener taken;
    EXPECT_FALSE(LinkHost(taken.Port()));
    EXPECT_EQ(SocketLastError(), 10048);
    EXPECT_FALSE(LinkJoin("127.0.0.1", rawpeer::FreePort(false)));
    EXPECT_EQ(SocketLastError(), 10061);
    EXPECT_FALSE(LinkConnected());
    EXPECT_EQ(SocketPeerPort(own), 0);
    EXPECT_EQ(SocketLastError(), 0);
    // Hosting again starts afresh, ids from 101.
    const uint16_t again = HostOnFreePort();
    ASSERT_NE(again, 0);
    EXPECT_EQ(LinkAddPlayer("fresh"), 101);
    LinkLeave();
    SocketStop();
    EXPECT_FALSE(SocketClose(own));
    ASSERT_TRUE(SocketStart());
}

// The program end leaves the link: peers see the connection close, and the
// program ends normally.
TEST_F(LinkTest, TheProgramEndLeavesTheLink) {
    const uint16_t port = rawpeer::FreePort(false);
    const std::string out = Path("out.txt").string();
    const pid_t child = StartChild(
        [port] {
            Host().exitCode = 0;
            if (!LinkHost(port)) _exit(3);
            for (int i = 0; i < 1000 && LinkPlayerCount() < 1; ++i) SleepMs(10);
            EndProgram();
        },
        out);
    std::unique_ptr<RawClient> peer;
    ASSERT_TRUE(Eventually([&] {
        peer = std::make_unique<RawClient>(port);
        return peer->connection.Valid();
    }));
    EXPECT_GT(peer->Register("peer"), 0);
    EXPECT_TRUE(peer->connection.ClosedWithin(10000));
    EXPECT_EQ(WaitChild(child, 10000), 0);
    EXPECT_EQ(ReadFile(out), "exit\n");
}
