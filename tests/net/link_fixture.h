// The network link's tests: a fixture whose program end would fail the test
// run (the network thread must never reach it), and raw peers that speak the
// link's protocol from packets they build themselves.
#pragma once

#include <string>

#include "net/net_fixture.h"
#include "runtime/host/runtime_host.h"
#include "runtime/net/net_link.h"

class LinkTest : public SocketTest {
protected:
    void SetUp() override {
        SocketTest::SetUp();
        // Should anything end the program (which exits), the run fails.
        exitBefore_ = Host().exitCode;
        Host().exitCode = 86;
    }
    void TearDown() override {
        SocketTest::TearDown();
        Host().exitCode = exitBefore_;
    }

    // Hosts a link on a free port; the port.
    static uint16_t HostOnFreePort() {
        if (!LinkHost(0)) return 0;
        return static_cast<uint16_t>(LinkHostPort());
    }

private:
    int exitBefore_ = 0;
};

// A client of a host, on a raw connection.
struct RawClient {
    rawpeer::Connection connection;

    explicit RawClient(uint16_t port) : connection(rawpeer::Connection::To(port)) {}

    bool Send(int type, int receiver, int sender, const std::string& payload = {}) const {
        return connection.Send(rawpeer::Encode(type, receiver, sender, payload));
    }
    rawpeer::Packet Next(int timeoutMs = 5000) const { return rawpeer::ReadPacket(connection, timeoutMs); }
    rawpeer::Packet NextOfType(int type, int timeoutMs = 5000) const {
        return rawpeer::ReadPacketOfType(connection, type, timeoutMs);
    }

    // Registers a player; its id, or -1 without an answer.
    int Register(const std::string& name, int query = 0) const {
        if (!Send(1, 0, 0, rawpeer::Registration(name, query))) return -1;
        const rawpeer::Packet answer = NextOfType(2);
        return answer.type == 2 && answer.sender == 0 ? answer.receiver : -1;
    }

    // A request as the player requester; the answer's payload, or "-" without one.
    std::string Ask(int type, int requester, const std::string& payload = {}, int timeoutMs = 5000) const {
        if (!Send(type, 0, requester, payload)) return "-";
        const rawpeer::Packet answer = NextOfType(type, timeoutMs);
        if (answer.type != type) return "-";
        EXPECT_EQ(answer.receiver, requester);
        EXPECT_EQ(answer.sender, 0);
        return answer.payload;
    }
};
