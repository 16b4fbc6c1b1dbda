// What the network tests share: a started socket layer that every test
// leaves closed, and waits that end by themselves.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/raw_peer.h"
#include "runtime/net/net_link.h"
#include "runtime/net/socket_commands.h"
#include "runtime/net/socket_errors.h"
#include "support/temp_dir.h"

inline std::string Str(const BasicString& text) { return std::string(text.View()); }

class SocketTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(SocketStart());
    }
    void TearDown() override {
        LinkLeave();
        CloseAllSockets();
        TempDirTest::TearDown();
    }

    // A listener on a free port and a connection to it, accepted: the three indices.
    struct Pair {
        int32_t listener = -1, client = -1, server = -1;
    };
    static Pair ConnectedPair() {
        Pair pair;
        pair.listener = TcpListen(0);
        pair.client = TcpConnect("127.0.0.1", SocketPeerPort(pair.listener), 5000);
        int32_t address = 0;
        for (int i = 0; i < 500 && pair.server < 0; ++i) {
            pair.server = TcpAccept(pair.listener, address);
            if (pair.server < 0) rawpeer::Nap(10);
        }
        return pair;
    }

    // Receives until count bytes have come or the time runs out.
    static std::string ReceiveAll(int32_t index, size_t count, int timeoutMs = 5000) {
        std::string bytes;
        const int64_t end = rawpeer::NowMs() + timeoutMs;
        while (bytes.size() < count && rawpeer::NowMs() < end) {
            BasicString piece;
            const int32_t got = SocketReceiveText(index, piece, 65536);
            if (got == -2) {
                rawpeer::Nap(2);
                continue;
            }
            if (got <= 0) break;
            bytes.append(piece.text, static_cast<size_t>(piece.length));
        }
        return bytes;
    }
};

// Waits for a condition in 5 ms steps; false after timeoutMs.
inline bool Eventually(const std::function<bool()>& condition, int timeoutMs = 5000) {
    const int64_t end = rawpeer::NowMs() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (rawpeer::NowMs() >= end) return false;
        rawpeer::Nap(5);
    }
}
