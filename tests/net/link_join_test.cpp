// A joined link in the test process against a raw host on loopback: the
// join's handshake, registrations, requests and their answers (or none),
// messages both ways, and a host that misbehaves.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/link_fixture.h"

namespace {

// A host made of a raw socket: it takes one connection, records every packet
// and answers as told: registrations with ids from 300 (or a refusal), the
// presence check, and the other requests with canned payloads.
class RawHost {
public:
    // The thread starts in the initializer, and members are built in declaration order, so
    // declaring thread_ last means the listener, mutex and connection all exist before Run begins.
    RawHost() : thread_([this] { Run(); }) {}
    RawHost(const RawHost&) = delete;
    RawHost& operator=(const RawHost&) = delete;
    // Setting stop_ ends the read loop within about 20 ms, but a Run still inside Accept keeps
    // join waiting until that accept gives up.
    ~RawHost() {
        stop_ = true;
        thread_.join();
    }

    uint16_t Port() const { return listener_.Port(); }

    // When false, packets are still recorded in received_; only the replies stop.
    std::atomic<bool> answer{true};         // answers at all
    std::atomic<bool> refuseNext{false};    // the next registration gets 65280
    // Each accepted registration takes the current value and advances it: the first gets 300, the
    // next 301. A refusal takes the other branch of the conditional, so it uses up no id.
    std::atomic<int> nextId{300};
    std::atomic<int> countAnswer{0};
    std::atomic<int> idAnswer{0};
    void SetNameAnswer(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        nameAnswer_ = name;
    }

    // The lock keeps the test thread's sends and Run's replies from interleaving bytes on
    // connection_, and from racing Run's assignment of the accepted connection.
    void Send(const std::string& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        connection_.Send(bytes);
    }
    // Returns a copy, so callers can walk the packets without holding the lock while Run keeps
    // appending.
    std::vector<rawpeer::Packet> Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // The first recorded packet of the type, waiting for it at most timeoutMs.
    rawpeer::Packet WaitForType(int type, int timeoutMs = 5000) {
        // Type -1 is what the caller sees when the wait times out with no packet of that type.
        rawpeer::Packet found{-1, 0, 0, {}};
        Eventually(
            [&] {
                // Scans from the start, so a second packet of the same type is never returned
                // while the first is recorded.
                for (const rawpeer::Packet& packet : Received()) {
                    if (packet.type != type) continue;
                    found = packet;
                    return true;
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    // closed_ is set only when recv reports an end or an error, not when Accept fails.
    bool ClientClosed(int timeoutMs) {
        return Eventually([this] { return closed_.load(); }, timeoutMs);
    }

private:
    void Run() {
        {
            // Accept gives up after 20 seconds. An invalid connection ends Run with closed_ still
            // false.
            rawpeer::Connection accepted = listener_.Accept(20000);
            std::lock_guard<std::mutex> lock(mutex_);
            connection_ = std::move(accepted);
            if (!connection_.Valid()) return;
        }
        std::string pending;
        while (!stop_) {
            // Waiting 20 ms at a time, rather than blocking in recv, lets the loop see stop_ soon
            // after the destructor sets it.
            if (!rawpeer::WaitFor(connection_.Fd(), false, 20)) continue;
            char piece[4096];
            const ssize_t got = ::recv(connection_.Fd(), piece, sizeof piece, 0);
            if (got <= 0) {
                closed_ = true;
                return;
            }
            pending.append(piece, static_cast<size_t>(got));
            // Every packet is a 7-byte header followed by the payload length it announces. One
            // recv may hold several packets or only part of one. For example, a 2-byte request is
            // 9 bytes, and with 8 pending the inner check breaks until more arrives.
            while (pending.size() >= 7) {
                rawpeer::Packet packet;
                const size_t length = rawpeer::ReadHeader(pending.data(), packet);
                // An incomplete packet stays in pending untouched. The header is read again on the
                // next pass.
                if (pending.size() < 7 + length) break;
                packet.payload = pending.substr(7, length);
                pending.erase(0, 7 + length);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.push_back(packet);
                }
                // Called outside the lock because Send takes mutex_ itself, and std::mutex is not
                // recursive. The packet is recorded before it is answered, so once a reply has
                // gone its request is already in received_.
                Respond(packet);
            }
        }
    }

    void Respond(const rawpeer::Packet& packet) {
        if (!answer) return;
        switch (packet.type) {
            // The new id goes in the receiver field with sender 0. The exchange clears refuseNext,
            // so only one registration is refused.
            case 1: Send(rawpeer::Encode(2, refuseNext.exchange(false) ? 0xFF00 : nextId++, 0, {})); break;
            // Each reply goes back to the requesting player named in the packet's sender field.
            case 101: Send(rawpeer::Encode(101, packet.sender, 0, rawpeer::Word(countAnswer))); break;
            case 102: Send(rawpeer::Encode(102, packet.sender, 0, rawpeer::Word(idAnswer))); break;
            case 103: {
                std::string name;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    name = nameAnswer_;
                }
                Send(rawpeer::Encode(103, packet.sender, 0, name));
                break;
            }
            case 104: Send(rawpeer::Encode(104, packet.sender, 0, rawpeer::Word(1))); break;
            default: break;
        }
    }

    rawpeer::Listener listener_;
    std::mutex mutex_;
    rawpeer::Connection connection_;
    std::vector<rawpeer::Packet> received_;
    std::string nameAnswer_ = "a name";
    std::atomic<bool> stop_{false};
    std::atomic<bool> closed_{false};
    std::thread thread_;
};

}  // namespace

TEST_F(LinkTest, JoiningRegistersTheQueryPlayerAndChecksTheHostAnswers) {
    RawHost host;
    ASSERT_TRUE(LinkJoin("127.0.0.1", host.Port())) << Str(SocketErrorText());
    EXPECT_TRUE(LinkConnected());
    const std::vector<rawpeer::Packet> packets = host.Received();
    // Checked without waiting: the join has its answers by now, and each packet is recorded before
    // its reply is sent.
    ASSERT_GE(packets.size(), 2u);
    // The query player: value and field 0, query flag 1, hosting flag 0, "query" zero-filled.
    EXPECT_EQ(packets[0].type, 1);
    EXPECT_EQ(packets[0].receiver, 0);
    EXPECT_EQ(packets[0].sender, 0);
    EXPECT_EQ(packets[0].payload, rawpeer::Registration("query", 1, 0));
    EXPECT_EQ(packets[1].type, 104);
    EXPECT_EQ(packets[1].receiver, 0);
    // 300 is the id the host just gave the query player in answer to packets[0].
    EXPECT_EQ(packets[1].sender, 300);  // asked as the query player
    EXPECT_EQ(packets[1].payload, "");
    // A player of the program's own.
    EXPECT_EQ(LinkAddPlayer("zoe"), 301);
    // The first type-1 packet is still the query player's, so zoe's registration is checked at the
    // back of the list.
    EXPECT_EQ(host.WaitForType(1).payload, rawpeer::Registration("query", 1, 0));
    EXPECT_EQ(host.Received().back().payload, rawpeer::Registration("zoe", 0, 0));
    EXPECT_EQ(LinkNextDeparture(), 0);  // departures are the hosting program's
}

TEST_F(LinkTest, RequestsCarryLittleEndianNumbersAndTakeTheHostsAnswer) {
    RawHost host;
    ASSERT_TRUE(LinkJoin("localhost", host.Port()));
    host.countAnswer = 7;
    EXPECT_EQ(LinkPlayerCount(), 7);
    host.idAnswer = 0x1234;
    EXPECT_EQ(LinkPlayerId(258), 0x1234);
    // 258 is 0x0102, which goes out low byte first as 02 01.
    EXPECT_EQ(host.WaitForType(102).payload, std::string("\x02\x01", 2));
    EXPECT_EQ(Str(LinkPlayerName(0x0102)), "a name");
    EXPECT_EQ(host.WaitForType(103).payload, std::string("\x02\x01", 2));
    // This is the same first 103 packet. The later request for 5 is judged only by its answer.
    EXPECT_EQ(host.WaitForType(103).sender, 300);
    // An answer is cut to 255 bytes.
    host.SetNameAnswer(std::string(1000, 'L'));
    EXPECT_EQ(Str(LinkPlayerName(5)), std::string(255, 'L'));
}

TEST_F(LinkTest, MessagesReachTheLocalPlayersTheyAreFor) {
    RawHost host;
    ASSERT_TRUE(LinkJoin("127.0.0.1", host.Port()));
    ASSERT_EQ(LinkAddPlayer("zoe"), 301);
    ASSERT_EQ(LinkAddPlayer("yan"), 302);
    host.Send(rawpeer::Encode(3, 301, 555, "hi zoe"));
    host.Send(rawpeer::Encode(3, 0xFFFF, 556, "hi all"));
    ASSERT_TRUE(Eventually([] { return Str(LinkReceiveMessage(301)) == "hi zoe"; }));
    EXPECT_EQ(LinkLastSender(), 555);
    EXPECT_EQ(Str(LinkReceiveMessage(301)), "hi all");
    EXPECT_EQ(LinkLastSender(), 556);
    EXPECT_EQ(Str(LinkReceiveMessage(302)), "hi all");
    EXPECT_EQ(Str(LinkReceiveMessage(301)), "");
    EXPECT_EQ(Str(LinkReceiveMessage(302)), "");
    // 300 is the join's query player. 999 belongs to no one.
    EXPECT_EQ(Str(LinkReceiveMessage(300)), "");  // the query player is sent no broadcasts
    EXPECT_EQ(Str(LinkReceiveMessage(999)), "");
    // Messages out: 0 means everyone; at most 1024 bytes of text.
    ASSERT_TRUE(LinkSendMessage(301, 0, "to everyone"));
    ASSERT_TRUE(LinkSendMessage(302, 301, std::string(2000, 'x').c_str()));
    // Six packets in all: the query registration, the presence check, the registrations of zoe and
    // yan, then the two messages.
    ASSERT_TRUE(Eventually([&] { return host.Received().size() >= 6; }));
    const std::vector<rawpeer::Packet> packets = host.Received();
    const rawpeer::Packet& all = packets[packets.size() - 2];
    EXPECT_EQ(all.type, 3);
    EXPECT_EQ(all.receiver, 0xFFFF);
    EXPECT_EQ(all.sender, 301);
    EXPECT_EQ(all.payload, "to everyone");
    EXPECT_EQ(packets.back().receiver, 301);
    EXPECT_EQ(packets.back().payload, std::string(1024, 'x'));
}

TEST_F(LinkTest, RemovingAPlayerSendsOnlyForRealIds) {
    RawHost host;
    ASSERT_TRUE(LinkJoin("127.0.0.1", host.Port()));
    const size_t before = host.Received().size();
    // Every id here is outside 1 to 65279, so only the removal of 301 reaches the host, which the
    // count of before plus one checks.
    for (const int id : {0, -5, 65280, 65535, 70000}) LinkRemovePlayer(id);
    LinkRemovePlayer(301);
    const rawpeer::Packet removal = host.WaitForType(4);
    EXPECT_EQ(removal.receiver, 0);
    EXPECT_EQ(removal.sender, 301);
    EXPECT_EQ(host.Received().size(), before + 1);
}

TEST_F(LinkTest, ARefusedRegistrationGivesNoIdAtOnceAndMixesUpNoLaterOne) {
    RawHost host;
    ASSERT_TRUE(LinkJoin("127.0.0.1", host.Port()));
    host.refuseNext = true;
    const int64_t start = rawpeer::NowMs();
    // 0xFF00 is the refusal RawHost sends while refuseNext is set.
    EXPECT_EQ(LinkAddPlayer("refused"), 0xFF00);
    // Far under the five seconds that a request without an answer takes in the silent-host test
    // below.
    EXPECT_LT(rawpeer::NowMs() - start, 4000);
    EXPECT_EQ(LinkAddPlayer("accepted"), 301);
    host.Send(rawpeer::Encode(3, 301, 9, "for accepted"));
    ASSERT_TRUE(Eventually([] { return Str(LinkReceiveMessage(301)) == "for accepted"; }));
}

TEST_F(LinkTest, AHostThatNeverAnswersFailsTheJoinAfterFiveSeconds) {
    RawHost host;
    // The host still accepts and records the join's registration, but never replies to it.
    host.answer = false;
    const int64_t start = rawpeer::NowMs();
    EXPECT_FALSE(LinkJoin("127.0.0.1", host.Port()));
    EXPECT_GE(rawpeer::NowMs() - start, 4900);
    EXPECT_EQ(SocketLastError(), 10060);
    EXPECT_FALSE(LinkConnected());
    EXPECT_TRUE(host.ClientClosed(5000));
}

TEST_F(LinkTest, AHostThatFallsSilentLeavesRequestsWithoutAnswers) {
    RawHost host;
    ASSERT_TRUE(LinkJoin("127.0.0.1", host.Port()));
    host.answer = false;
    const int64_t start = rawpeer::NowMs();
    EXPECT_EQ(Str(LinkPlayerName(301)), "NO_DATA");
    EXPECT_GE(rawpeer::NowMs() - start, 4900);
    EXPECT_EQ(LinkPlayerCount(), 0);
    EXPECT_TRUE(LinkConnected());
}

TEST_F(LinkTest, AHostSendingAnUnframablePacketIsGivenUp) {
    RawHost host;
    ASSERT_TRUE(LinkJoin("127.0.0.1", host.Port()));
    ASSERT_EQ(LinkAddPlayer("zoe"), 301);
    // The fifth argument announces 60000 payload bytes while only 100 follow.
    host.Send(rawpeer::Encode(3, 301, 1, std::string(100, 'x'), 60000));
    EXPECT_TRUE(host.ClientClosed(5000));
    const int64_t start = rawpeer::NowMs();
    EXPECT_EQ(LinkPlayerCount(), 0);  // nothing to ask: no waiting
    EXPECT_FALSE(LinkSendMessage(301, 0, "lost"));
    // With the connection gone, neither call waits for an answer the way a live but silent host
    // makes them wait.
    EXPECT_LT(rawpeer::NowMs() - start, 4000);
    EXPECT_EQ(Str(LinkReceiveMessage(301)), "");
    LinkLeave();
    EXPECT_FALSE(LinkConnected());
}
