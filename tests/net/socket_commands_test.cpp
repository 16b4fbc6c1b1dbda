// The socket commands on loopback: the table, TCP and UDP sockets, names and
// addresses, and the error codes they leave.
#include "runtime/net/socket_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "net/net_fixture.h"

namespace {

// Str turns the module's error text into a std::string, so it can be printed after a failed
// assertion and checked with rfind for its leading code.
std::string ErrorText() { return Str(SocketErrorText()); }

}  // namespace

// Each open takes the lowest free index. With 0, 1 and 2 taken, closing 1 makes it the next index
// given out. Index 3 comes after that, because 0 and 2 are still in use.
TEST_F(SocketTest, EntriesAreTakenLowestFreeFirst) {
    const int32_t a = UdpOpen(0);
    const int32_t b = UdpOpen(0);
    const int32_t c = TcpListen(0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_TRUE(SocketClose(b));
    EXPECT_EQ(TcpListen(0), 1);  // the freed entry is the lowest free one again
    EXPECT_EQ(UdpOpen(0), 3);
    // A closed entry is free: closing it again is refused.
    EXPECT_TRUE(SocketClose(a));
    // Closing an index twice fails the second time, and leaves the same code as an index that was
    // never opened.
    EXPECT_FALSE(SocketClose(a));
    EXPECT_EQ(SocketLastError(), 10038);
}

TEST_F(SocketTest, TheTableHoldsEveryEntryAndRefusesTheNextWithCodeEight) {
    std::vector<int32_t> opened;
    // Fills every entry of the table in order, so the loop index is also the index each open must
    // return.
    for (int i = 0; i < kSocketEntries; ++i) {
        const int32_t index = UdpOpen(0);
        ASSERT_EQ(index, i) << ErrorText();
        opened.push_back(index);
    }
    EXPECT_EQ(UdpOpen(0), -1);
    EXPECT_EQ(SocketLastError(), 8);
    // The text starts with the code and a space; rfind at position 0 returning 0 is a prefix test.
    EXPECT_EQ(ErrorText().rfind("8 ", 0), 0u) << ErrorText();
    // A connection accepted while the table is full is closed again.
    SocketClose(0);
    const int32_t listener = TcpListen(0);
    ASSERT_EQ(listener, 0);
    // On a listener, SocketPeerPort reports the port it listens on, which the raw peer connects
    // to.
    rawpeer::Connection peer = rawpeer::Connection::To(static_cast<uint16_t>(SocketPeerPort(listener)));
    ASSERT_TRUE(peer.Valid());
    ASSERT_TRUE(rawpeer::WaitFor(peer.Fd(), true, 1000));
    int32_t address = 0;
    int32_t accepted = -1;
    // The connection may not be pending yet, so accept is retried. The retries stop on a new entry
    // or on code 8, the code for a full table.
    ASSERT_TRUE(Eventually([&] {
        accepted = TcpAccept(listener, address);
        return accepted >= 0 || SocketLastError() == 8;
    }));
    EXPECT_EQ(accepted, -1);
    EXPECT_EQ(SocketLastError(), 8);
    // With no entry to hold it, the accepted connection is closed at once, and the peer sees that
    // close.
    EXPECT_TRUE(peer.ClosedWithin(5000));
}

// Every command refuses an index without an open entry, and touches nothing.
TEST_F(SocketTest, IndicesWithoutAnOpenEntryFailWithCodeTenThousandThirtyEight) {
    // Entry 0 is open, so index 1 below is a free index right next to an open one.
    const int32_t open = UdpOpen(0);
    ASSERT_EQ(open, 0);
    BasicString text("kept?");
    int32_t address = 0;
    // Each lambda returns true only when its command fails in its own way. A failed receive must
    // also leave the text empty, even though it started as "kept?".
    const struct {
        const char* command;
        std::function<bool(int32_t)> fails;
    } commands[] = {
        {"TcpAccept", [&](int32_t i) { return TcpAccept(i, address) == -1; }},
        {"SocketSendText", [](int32_t i) { return SocketSendText(i, "x") == -1; }},
        {"UdpSendText", [](int32_t i) { return UdpSendText(i, "x", 0x7F000001, 9) == -1; }},
        {"SocketReceiveText", [&](int32_t i) { return SocketReceiveText(i, text, 10) == -1 && text.length == 0; }},
        {"SocketClose", [](int32_t i) { return !SocketClose(i); }},
        {"SocketSetBlocking", [](int32_t i) { return !SocketSetBlocking(i, 1); }},
        {"SocketPeerAddress", [](int32_t i) { return SocketPeerAddress(i) == 0; }},
        {"SocketPeerPort", [](int32_t i) { return SocketPeerPort(i) == 0; }},
    };
    for (const auto& c : commands) {
        // The indices are negative, free and far out of range, including both int32 ends.
        for (int32_t index : {-1, 1, 1023, 1024, 65536, INT32_MIN, INT32_MAX}) {
            SCOPED_TRACE(std::string(c.command) + " " + std::to_string(index));
            // Clearing the code first proves that each failure sets 10038 itself rather than
            // leaving an older code behind.
            SetSocketError(0);
            EXPECT_TRUE(c.fails(index));
            EXPECT_EQ(SocketLastError(), 10038);
        }
    }
    // Index 1 is still the lowest free one, so none of the failed calls opened or closed an entry.
    EXPECT_EQ(UdpOpen(0), 1);  // the table is as it was
}

// The start below makes the count one higher, so the first stop only takes that start back.
TEST_F(SocketTest, OnlyTheLastStopClosesTheSocketsAndNothingOpensBeforeAStart) {
    const int32_t first = UdpOpen(0);
    ASSERT_GE(first, 0);
    SocketStart();
    SocketStop();
    EXPECT_NE(SocketPeerPort(TcpListen(0)), 0);  // still started once: sockets stay and open
    SocketStop();
    // The last stop closed the entry opened at the top, so its index now counts as not open.
    EXPECT_FALSE(SocketClose(first));
    EXPECT_EQ(SocketLastError(), 10038);
    EXPECT_EQ(UdpOpen(0), -1);
    // Opening with no start in force fails with its own code, 10093.
    EXPECT_EQ(SocketLastError(), 10093);
    EXPECT_EQ(TcpListen(0), -1);
    SocketStop();  // more stops than starts change nothing
    // A new start begins with an empty table, so the first open is index 0 again.
    ASSERT_TRUE(SocketStart());
    EXPECT_EQ(UdpOpen(0), 0);
}

TEST_F(SocketTest, TcpTextsTravelBothWays) {
    const Pair pair = ConnectedPair();
    ASSERT_GE(pair.listener, 0);
    ASSERT_GE(pair.client, 0) << ErrorText();
    ASSERT_GE(pair.server, 0) << ErrorText();
    EXPECT_EQ(SocketPeerAddress(pair.server), 0x7F000001);
    EXPECT_EQ(AddressToText(SocketPeerAddress(pair.client)), "127.0.0.1");
    // The client's peer is the listener, so both report the listening port.
    EXPECT_EQ(SocketPeerPort(pair.client), SocketPeerPort(pair.listener));
    // A send returns the number of bytes sent: 13 for "hello, server".
    EXPECT_EQ(SocketSendText(pair.client, "hello, server"), 13);
    EXPECT_EQ(ReceiveAll(pair.server, 13), "hello, server");
    EXPECT_EQ(SocketSendText(pair.server, "and back"), 8);
    EXPECT_EQ(ReceiveAll(pair.client, 8), "and back");
    // Nothing more has come yet.
    BasicString text;
    // On a non-blocking socket with nothing waiting, -2 with code 10035 means "not yet", not a
    // failure, and the text is emptied.
    EXPECT_EQ(SocketReceiveText(pair.client, text, 100), -2);
    EXPECT_EQ(SocketLastError(), 10035);
    EXPECT_EQ(Str(text), "");
}

TEST_F(SocketTest, ReceivedTextEndsAtAZeroByteAndAtTheMaximum) {
    const Pair pair = ConnectedPair();
    ASSERT_GE(pair.server, 0);
    // The length is given explicitly so that the zero byte stays in the string.
    const std::string bytes("abc\0def", 7);
    ASSERT_EQ(SendSocketBytes(pair.client, bytes.data(), 7, false, 0, 0, 1000), 7);
    BasicString text;
    ASSERT_TRUE(Eventually([&] { return SocketReceiveText(pair.server, text, 5) != -2; }));
    // The limit of 5 takes "abc", the zero byte and "d". The text stops at the zero byte, so "d"
    // is read but lost.
    EXPECT_EQ(Str(text), "abc");  // five bytes came; the text ends at the zero byte
    // Only "ef" is left, so this receive returns 2.
    EXPECT_EQ(SocketReceiveText(pair.server, text, 5), 2);
    EXPECT_EQ(Str(text), "ef");
}

TEST_F(SocketTest, ReceiveLengthsOutsideOneByteToOneMebibyteAreRefused) {
    const Pair pair = ConnectedPair();
    ASSERT_GE(pair.server, 0);
    ASSERT_EQ(SocketSendText(pair.client, "data"), 4);
    BasicString text("old");
    // Lengths below 1 or above kMaxReceiveLength fail with 10022 before anything is read. Each one
    // still empties the text.
    for (int32_t length : {0, -1, INT32_MIN, kMaxReceiveLength + 1, INT32_MAX}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(SocketReceiveText(pair.server, text, length), -1);
        EXPECT_EQ(SocketLastError(), 10022);
        EXPECT_EQ(text.length, 0);
    }
    // The data is still there for a receive within the limits.
    EXPECT_TRUE(Eventually([&] { return SocketReceiveText(pair.server, text, kMaxReceiveLength) == 4; }));
    EXPECT_EQ(Str(text), "data");
}

TEST_F(SocketTest, AClosedOrResetPeerReadsAsZeroAndSendsNeverRaiseASignal) {
    // A send to a peer that has gone would end the process with SIGPIPE.
    struct sigaction before {};
    // The handler must still be the default. If a send here raised SIGPIPE, the test process would
    // end, so passing shows that sends do not raise it.
    sigaction(SIGPIPE, nullptr, &before);
    ASSERT_EQ(before.sa_handler, SIG_DFL);
    // Covers an orderly close and a reset by the peer.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        rawpeer::Listener raw;
        const int32_t client = TcpConnect("127.0.0.1", raw.Port(), 5000);
        ASSERT_GE(client, 0);
        rawpeer::Connection peer = raw.Accept(5000);
        // "bye" goes out before the close or reset, so the first receive may return those 3 bytes.
        ASSERT_TRUE(peer.Send(std::string("bye")));
        if (reset) {
            peer.Reset();
        } else {
            peer.Close();
        }
        BasicString text;
        int32_t got = -2;
        // Retries until the result is neither "not yet" (-2) nor the 3 bytes of "bye". The next
        // result is the one the test checks.
        ASSERT_TRUE(Eventually([&] {
            got = SocketReceiveText(client, text, 100);
            return got != -2 && got != 3;
        }));
        EXPECT_EQ(got, 0);
        int32_t sent = 0;
        // The first sends may still be buffered by the system, so up to 50 sends of 4096 bytes are
        // tried until one fails.
        for (int i = 0; i < 50 && sent >= 0; ++i) sent = SocketSendText(client, std::string(4096, 'x').c_str());
        EXPECT_EQ(sent, -1);
        // Closed and reset peers both show as 10054 on send.
        EXPECT_EQ(SocketLastError(), 10054);
    }
}

TEST_F(SocketTest, ARefusedConnectFailsWithItsCodeAndFreesItsEntry) {
    // A refused non-blocking connect shows as writable: its own error must be read.
    EXPECT_EQ(TcpConnect("127.0.0.1", rawpeer::FreePort(false), 5000), -1);
    // The error text also starts with this code.
    EXPECT_EQ(SocketLastError(), 10061);
    EXPECT_EQ(ErrorText().rfind("10061 ", 0), 0u);
    // The entry the connect held is free again, so the next open gets index 0.
    EXPECT_EQ(UdpOpen(0), 0);  // the entry the connect took is free again
}

TEST_F(SocketTest, AConnectThatIsNotAnsweredInTimeFailsWithTenThousandThirtySix) {
    // A listener with no room that never accepts: one connection fills it,
    // the next one waits until it runs out of time.
    rawpeer::Listener full(0);
    // This connection fills the only slot of the listener with no room. A later connect is never
    // answered.
    rawpeer::Connection filler = rawpeer::Connection::To(full.Port());
    ASSERT_TRUE(filler.Valid());
    const int64_t start = rawpeer::NowMs();
    // Gives up after 300 ms with -1 and code 10036.
    EXPECT_EQ(TcpConnect("127.0.0.1", full.Port(), 300), -1);
    EXPECT_EQ(SocketLastError(), 10036);
    // Allows 10 ms of slack against the 300 ms limit.
    EXPECT_GE(rawpeer::NowMs() - start, 290);
    EXPECT_EQ(UdpOpen(0), 0);  // its entry is free again
}

TEST_F(SocketTest, BadPortsAndUnresolvedNamesGiveMinusOne) {
    // 65536 is above the 16-bit port range and fails with 10022.
    EXPECT_EQ(TcpListen(65536), -1);
    EXPECT_EQ(SocketLastError(), 10022);
    EXPECT_EQ(UdpOpen(-1), -1);
    EXPECT_EQ(TcpConnect("127.0.0.1", 70000, 100), -1);
    // A label longer than 63 characters is refused before any name server is asked.
    const std::string unresolvable = std::string(70, 'a') + ".invalid";
    // Only a non-zero code is checked, not which one.
    EXPECT_EQ(TcpConnect(unresolvable.c_str(), 80, 100), -1);
    EXPECT_NE(SocketLastError(), 0);
    // None of the failed calls above kept an entry.
    EXPECT_EQ(UdpOpen(0), 0);
}

TEST_F(SocketTest, ABlockingSocketWaitsForItsData) {
    const Pair pair = ConnectedPair();
    ASSERT_GE(pair.server, 0);
    // In blocking mode a receive waits for data instead of returning -2.
    ASSERT_TRUE(SocketSetBlocking(pair.server, 1));
    // The data arrives 100 ms after the receive has started waiting.
    std::thread sender([&] {
        rawpeer::Nap(100);
        SocketSendText(pair.client, "late");
    });
    BasicString text;
    EXPECT_EQ(SocketReceiveText(pair.server, text, 100), 4);  // no -2: it waited
    EXPECT_EQ(Str(text), "late");
    sender.join();
    // Back in non-blocking mode, an empty socket answers -2 again.
    ASSERT_TRUE(SocketSetBlocking(pair.server, 0));
    EXPECT_EQ(SocketReceiveText(pair.server, text, 100), -2);
}

TEST_F(SocketTest, UdpDatagramsCarryTheirSender) {
    const uint16_t port = rawpeer::FreePort(true);
    const int32_t receiver = UdpOpen(port);
    ASSERT_GE(receiver, 0) << ErrorText();
    // Opened with port 0, this socket has no port until its first send binds one.
    const int32_t unbound = UdpOpen(0);  // the first send binds it
    ASSERT_GE(unbound, 0);
    EXPECT_EQ(UdpSendText(unbound, "ping", 0x7F000001, port), 4);
    BasicString text;
    ASSERT_TRUE(Eventually([&] { return SocketReceiveText(receiver, text, 100) == 4; }));
    EXPECT_EQ(Str(text), "ping");
    // After a datagram is received, peer address and port report who sent it.
    EXPECT_EQ(SocketPeerAddress(receiver), 0x7F000001);
    const int32_t senderPort = SocketPeerPort(receiver);
    EXPECT_NE(senderPort, 0);
    // Answered at the sender's address, the reply reaches the socket that was unbound.
    EXPECT_EQ(UdpSendText(receiver, "pong", SocketPeerAddress(receiver), senderPort), 4);
    ASSERT_TRUE(Eventually([&] { return SocketReceiveText(unbound, text, 100) == 4; }));
    EXPECT_EQ(Str(text), "pong");
    // Without a destination a datagram cannot go.
    EXPECT_EQ(SocketSendText(receiver, "x"), -1);
    EXPECT_EQ(SocketLastError(), 10039);
    EXPECT_EQ(UdpSendText(receiver, "x", 0, 0), -1);
    // A UDP entry accepts nothing.
    int32_t address = 0;
    // Accept on a UDP entry fails but leaves the code at 0.
    EXPECT_EQ(TcpAccept(receiver, address), -1);
    EXPECT_EQ(SocketLastError(), 0);
}

// poll, not select: descriptors above 1023 work like any other.
TEST_F(SocketTest, SocketsOnDescriptorsAboveTenTwentyThreeWork) {
    // From the usual limit of 1024 descriptors: the first start raises it.
    CloseAllSockets();
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit before = limit;
    // The hard limit must leave room above 1024 for the 1100 fillers and the table's sockets.
    ASSERT_GE(limit.rlim_max, 2048u) << "the hard limit leaves no room for every table entry";
    limit.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_TRUE(SocketStart());
    std::vector<int> fillers;
    // Opening 1100 descriptors under a soft limit of 1024 only works if the start raised that
    // limit.
    for (int i = 0; i < 1100; ++i) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << "the descriptor limit was not raised";
        fillers.push_back(fd);
    }
    // Every socket opened from here on gets a descriptor above 1023.
    ASSERT_GT(fillers.back(), 1023);
    const Pair pair = ConnectedPair();
    EXPECT_GE(pair.server, 0);
    EXPECT_EQ(SocketSendText(pair.client, "high"), 4);
    EXPECT_EQ(ReceiveAll(pair.server, 4), "high");
    // The timed-out connect must also work on a high descriptor.
    rawpeer::Listener full(0);
    rawpeer::Connection filler = rawpeer::Connection::To(full.Port());
    EXPECT_EQ(TcpConnect("127.0.0.1", full.Port(), 200), -1);
    EXPECT_EQ(SocketLastError(), 10036);
    // Closes the fillers and restores the old limits so that later tests run as before.
    for (int fd : fillers) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &before);
}

TEST(SocketNames, AddressesAsText) {
    // -1 has every bit set, so it reads as 255.255.255.255. 0xC0A80102 is above INT32_MAX, so it
    // is cast.
    const struct {
        int32_t address;
        const char* text;
    } cases[] = {
        {0x7F000001, "127.0.0.1"},
        {0, "0.0.0.0"},
        {-1, "255.255.255.255"},
        {static_cast<int32_t>(0xC0A80102u), "192.168.1.2"},
        {0x01020304, "1.2.3.4"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddressToText(c.address), c.text);
}

TEST(SocketNames, NamesResolveToHostOrderAddresses) {
    EXPECT_EQ(HostToAddress("127.0.0.1"), 0x7F000001);
    EXPECT_EQ(HostToAddress("localhost"), 0x7F000001);
    EXPECT_EQ(HostToAddress("10.1.2.3"), 0x0A010203);
    const std::string unresolvable = std::string(70, 'a') + ".invalid";
    // A name that cannot be resolved gives -1, a non-zero code and a non-empty error text.
    EXPECT_EQ(HostToAddress(unresolvable.c_str()), -1);
    EXPECT_NE(SocketLastError(), 0);
    EXPECT_FALSE(Str(SocketErrorText()).empty());
}

TEST(SocketNames, LocalAddressesListThisMachineWithLoopbackLast) {
    // The addresses are joined by '|'.
    const std::string list = Str(LocalAddresses());
    ASSERT_FALSE(list.empty());
    std::vector<std::string> addresses;
    // The last piece has no bar after it. find then returns npos, and substr takes the rest of the
    // string.
    for (size_t at = 0;;) {
        const size_t bar = list.find('|', at);
        addresses.push_back(list.substr(at, bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    for (const std::string& address : addresses) {
        int a = -1, b = -1, c = -1, d = -1;
        char rest = 0;
        // %c only matches if something follows the fourth number, so a count of exactly 4 rules
        // out trailing text.
        EXPECT_EQ(std::sscanf(address.c_str(), "%d.%d.%d.%d%c", &a, &b, &c, &d, &rest), 4) << list;
        // Each address must survive the round trip to a number and back unchanged.
        EXPECT_EQ(Str(AddressToText(HostToAddress(address.c_str()))), address);
    }
    for (size_t i = 0; i + 1 < addresses.size(); ++i) EXPECT_NE(addresses[i], "127.0.0.1") << list;
    // No name means this machine's first address.
    EXPECT_EQ(Str(AddressToText(HostToAddress(""))), addresses.front());
}

// This is a plain TEST without the fixture, so it starts the sockets itself and must find index 0
// free.
TEST(SocketErrors, TheLastErrorBelongsToItsThread) {
    SocketStart();
    EXPECT_EQ(UdpOpen(0), 0);
    EXPECT_EQ(SocketLastError(), 0);
    EXPECT_EQ(Str(SocketErrorText()).rfind("0 ", 0), 0u);
    // A failure on another thread sets only that thread's code. The main thread's code stays 0.
    std::thread other([] {
        EXPECT_FALSE(SocketClose(77));
        EXPECT_EQ(SocketLastError(), 10038);
    });
    other.join();
    EXPECT_EQ(SocketLastError(), 0);
    const struct {
        int32_t code;
        const char* prefix;
    } codes[] = {{8, "8 "}, {10035, "10035 "}, {10036, "10036 "}, {10054, "10054 "}, {10061, "10061 "}};
    for (const auto& c : codes) {
        SetSocketError(c.code);
        EXPECT_EQ(Str(SocketErrorText()).rfind(c.prefix, 0), 0u);
    }
    // A code with no known message gives an empty text.
    SetSocketError(12345);
    EXPECT_EQ(Str(SocketErrorText()), "");  // a code without a message
    // Closes the entry this test opened.
    CloseAllSockets();
}
