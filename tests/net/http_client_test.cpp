// The HTTP client against scripted servers on loopback: the request's bytes,
// where the header ends, what counts as a finished download, time-outs, and
// files that are replaced only by a complete body.
#include "runtime/net/http_client.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "net/net_fixture.h"
#include "net/scripted_server.h"
#include "support/child_program.h"

namespace {

// A minimal reply header ending in its empty line; tests append the body straight after it.
const char kOk[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

class HttpTest : public SocketTest {
protected:
    std::string Get(ScriptedServer& server, int32_t maximum = 1 << 20, int32_t timeoutMs = 10000,
                    const char* path = "/index.txt") {
        // Str turns the returned BasicString into a std::string; the defaults allow 1 << 20 bytes,
        // 1,048,576, within 10000 ms.
        return Str(HttpGetText("127.0.0.1", path, server.Port(), maximum, timeoutMs));
    }

    // The names in the test's folder (no temporary file may stay behind).
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
        // Sorted so the listing compares equal whatever order the directory gives.
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST_F(HttpTest, TheRequestIsExactlyTheFixedBytes) {
    // The request must match byte for byte: HTTP/1.0, no space after "Host:", and the path with
    // its query sent unchanged.
    const struct {
        const char* host;
        const char* path;
        const char* request;
    } cases[] = {
        {"127.0.0.1", "/index.txt",
         "GET /index.txt HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Tesmora\r\n\r\n"},
        {"localhost", "/a/b?c=d&e",
         "GET /a/b?c=d&e HTTP/1.0\r\nHost:localhost\r\nAccept: */*\r\nUser-Agent: Tesmora\r\n\r\n"},
    };
    for (const auto& c : cases) {
        // The server sends its reply and closes; Request() gives back what it received.
        ScriptedServer server({SendStep(std::string(kOk) + "body"), CloseStep()});
        EXPECT_EQ(Str(HttpGetText(c.host, c.path, server.Port(), 100, 5000)), "body");
        EXPECT_EQ(server.Request(), c.request);
    }
    // A long path goes whole.
    const std::string path = "/" + std::string(3000, 'p');
    ScriptedServer server({SendStep(std::string(kOk) + "long"), CloseStep()});
    EXPECT_EQ(Get(server, 100, 5000, path.c_str()), "long");
    EXPECT_EQ(server.Request(), "GET " + path + " HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Tesmora\r\n\r\n");
}

// The header ends at the first empty line, however its lines end and however
// the bytes are cut into reads; the status and fields are not read at all.
TEST_F(HttpTest, TheBodyIsWhatFollowsTheFirstEmptyLine) {
    // The header ends at the first empty line written as \r\n\r\n, \n\n or \n\r\n, even when split
    // across reads; later blank lines belong to the body, chunked bodies are not decoded, and a
    // redirect's own body is returned.
    const struct {
        const char* name;
        std::vector<ServerStep> script;
        std::string body;
    } cases[] = {
        {"carriage returns", {SendStep("HTTP/1.0 200 OK\r\nA: b\r\n\r\nthe body\r\n\r\nmore"), CloseStep()},
         "the body\r\n\r\nmore"},
        {"bare line feeds", {SendStep("HTTP/1.0 200 OK\nA: b\n\nthe body"), CloseStep()}, "the body"},
        {"mixed", {SendStep("HTTP/1.0 200 OK\nA: b\n\r\nthe body"), CloseStep()}, "the body"},
        {"split inside the empty line",
         {SendStep("HTTP/1.0 200 OK\r\nA: b\r\n\r"), PauseStep(100), SendStep("\nthe body"), CloseStep()},
         "the body"},
        {"split after every byte",
         {SendStep("H"), PauseStep(30), SendStep("\r\n"), PauseStep(30), SendStep("\r"), PauseStep(30),
          SendStep("\n"), PauseStep(30), SendStep("b"), PauseStep(30), SendStep("ody"), CloseStep()},
         "body"},
        {"a redirect is not followed",
         {SendStep("HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\n\r\nmoved"), CloseStep()},
         "moved"},
        {"chunks stay as they came",
         {SendStep("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n0\r\n\r\n"), CloseStep()},
         "4\r\nWiki\r\n0\r\n\r\n"},
        {"no body", {SendStep("HTTP/1.0 204 No Content\r\n\r\n"), CloseStep()}, ""},
        {"a zero byte ends the text", {SendStep(std::string("HTTP/1.0 200 OK\n\nab\0cd", 20)), CloseStep()}, "ab"},
    };
    // In the zero-byte case the string is given a length of 20, which reaches the zero byte; the
    // text stops there and gives "ab".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script, true);
        EXPECT_EQ(Get(server), c.body);
        EXPECT_EQ(SocketLastError(), 0);
        // A single connection, so the redirect is not followed.
        EXPECT_FALSE(server.SecondConnection());
    }
}

TEST_F(HttpTest, ATextStopsReadingAtItsMaximum) {
    const std::string hundred(100, 'x');
    const struct {
        int32_t maximum;
        std::string body;
    } cases[] = {{10, hundred.substr(0, 10)}, {100, hundred}, {0, ""}, {-5, ""}, {1, "x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        // The server keeps the connection open: only a client that stops
        // reading once its text is full finishes (else it runs out of time).
        ScriptedServer server({SendStep(std::string(kOk) + hundred), SilenceStep()});
        const int64_t start = rawpeer::NowMs();
        // The 20000 ms allowance is above the 15000 ms bound below, so passing shows the client
        // stopped at its maximum and closed the connection itself instead of waiting.
        EXPECT_EQ(Get(server, c.maximum, 20000), c.body);
        EXPECT_EQ(SocketLastError(), 0);
        EXPECT_LT(rawpeer::NowMs() - start, 15000);
        EXPECT_TRUE(server.ClientClosed());
    }
}

TEST_F(HttpTest, ATextGrowsAsTheBodyArrives) {
    std::string body(3 << 20, 0);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    ScriptedServer server({SendStep(std::string(kOk) + body), CloseStep()});
    // 3 << 20 is 3,145,728 bytes, beyond Get's default maximum of 1 << 20, so the maximum is
    // raised to INT32_MAX.
    EXPECT_EQ(Get(server, INT32_MAX), body);
}

TEST_F(HttpTest, AResetOrACloseBeforeTheHeaderEndsIsAFailure) {
    const struct {
        const char* name;
        std::vector<ServerStep> script;
        int32_t error;
    } cases[] = {
        {"reset in the body", {SendStep(std::string(kOk) + "part of it"), PauseStep(50), ResetStep()}, 10054},
        {"reset in the header", {SendStep("HTTP/1.0 200 OK\r\n"), PauseStep(50), ResetStep()}, 10054},
        {"close in the header", {SendStep("HTTP/1.0 200 OK\r\nA: b\r\n"), CloseStep()}, 10053},
        {"close before anything", {CloseStep()}, 10053},
    };
    // A reset fails the call even after part of the body arrived and gives 10054; a close before
    // the empty line gives 10053, while a close after it ends a normal download.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        EXPECT_EQ(Get(server), "");
        EXPECT_EQ(SocketLastError(), c.error);
    }
}

TEST_F(HttpTest, ASilentServerRunsOutTheCallersTime) {
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header ? "after the header" : "before anything");
        ScriptedServer server({SendStep(header ? std::string(kOk) + "some" : std::string()), SilenceStep()});
        const int64_t start = rawpeer::NowMs();
        // With a 300 ms limit the call gives nothing and 10060, even when part of a body came, and
        // lasts at least 290 ms.
        EXPECT_EQ(Get(server, 1000, 300), "");
        EXPECT_EQ(SocketLastError(), 10060);
        EXPECT_GE(rawpeer::NowMs() - start, 290);
        EXPECT_LT(rawpeer::NowMs() - start, 15000);
        EXPECT_TRUE(server.ClientClosed());
    }
}

TEST_F(HttpTest, NothingListeningIsRefused) {
    // FreePort(false) gives a port with nothing listening, so both calls are refused with 10061
    // and no file is made.
    EXPECT_EQ(Str(HttpGetText("127.0.0.1", "/", rawpeer::FreePort(false), 100, 2000)), "");
    EXPECT_EQ(SocketLastError(), 10061);
    EXPECT_FALSE(HttpGetToFile("127.0.0.1", "/", rawpeer::FreePort(false), Path("out.txt").c_str(), 2000));
    EXPECT_EQ(SocketLastError(), 10061);
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));
    // 65536 is outside the 16-bit port range; only an empty text is asked for here.
    EXPECT_EQ(Str(HttpGetText("127.0.0.1", "/", 65536, 100, 2000)), "");
}

// The socket layer is given back after every transfer: the caller's own
// sockets stay open, and close with the caller's own last stop.
TEST_F(HttpTest, ATransferLeavesTheSocketLayerAsItFoundIt) {
    // A socket of the test's own, opened before the transfers, shows whether they stop the socket
    // layer under the caller.
    const int32_t own = UdpOpen(0);
    ASSERT_GE(own, 0);
    {
        ScriptedServer server({SendStep(std::string(kOk) + "x"), CloseStep()});
        EXPECT_EQ(Get(server), "x");
    }
    {
        ScriptedServer server({CloseStep()});
        EXPECT_EQ(Get(server), "");
    }
    // Reading its peer port after both transfers leaves no error, so the transfers did not close
    // it.
    EXPECT_EQ(SocketPeerPort(own), 0);
    EXPECT_EQ(SocketLastError(), 0);  // still open
    SocketStop();
    // After the caller's own stop, closing the socket fails, so that stop closed it; SocketStart
    // then brings the layer back up.
    EXPECT_FALSE(SocketClose(own));
    ASSERT_TRUE(SocketStart());
}

TEST_F(HttpTest, AFileIsReplacedOnlyByACompleteBody) {
    const std::string target = Path("page.html").string();
    WriteTestFile("page.html", "the old page");
    {
        std::string body(1 << 20, 0);
        // i * 7 cut to a byte covers every value, 0 included, since 7 and 256 share no factor, so
        // the file must keep bytes that would end a text.
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
        ScriptedServer server({SendStep(std::string(kOk) + body), CloseStep()});
        EXPECT_TRUE(HttpGetToFile("127.0.0.1", "/page.html", server.Port(), target.c_str(), 5000));
        EXPECT_EQ(ReadFile(target), body);  // zero bytes and all
    }
    WriteTestFile("page.html", "the old page");
    // A reset in the body, a close inside the header and silence past the 300 ms limit must each
    // fail, keep the old page and leave no other file.
    const std::vector<ServerStep> failures[] = {
        {SendStep(std::string(kOk) + "half of the new"), PauseStep(50), ResetStep()},
        {SendStep("HTTP/1.0 200 OK\r\n"), CloseStep()},
        {SendStep(std::string(kOk) + "half"), SilenceStep()},
    };
    for (const auto& script : failures) {
        ScriptedServer server(script);
        EXPECT_FALSE(HttpGetToFile("127.0.0.1", "/page.html", server.Port(), target.c_str(), 300));
        EXPECT_EQ(ReadFile(target), "the old page");
        EXPECT_EQ(Names(), (std::vector<std::string>{"page.html"}));  // no partial file left
    }
    // An empty directory in the way is replaced; other names are refused before any connection.
    std::filesystem::create_directory(Path("dir"));
    {
        ScriptedServer server({SendStep(std::string(kOk) + "into dir"), CloseStep()});
        // The empty directory at the target name is replaced by a file holding the body.
        EXPECT_TRUE(HttpGetToFile("127.0.0.1", "/", server.Port(), Path("dir").c_str(), 5000));
        EXPECT_EQ(ReadFile(Path("dir")), "into dir");
    }
    const std::string missingFolder = Path("no/such/folder.txt").string();
    // Port 1 and a 100 ms limit give these calls no server to reach; each must return false.
    EXPECT_FALSE(HttpGetToFile("127.0.0.1", "/", 1, missingFolder.c_str(), 100));
    EXPECT_FALSE(HttpGetToFile("127.0.0.1", "/", 1, "mem://00000010.12345678", 100));
    EXPECT_FALSE(HttpGetToFile("127.0.0.1", "/", 1, "", 100));
}

// Port 0 means 80: shown in a network of the test's own (a child with a
// private loopback, where a server may take port 80). Where no network of
// its own can be made (a container that refuses namespaces), the machine's
// loopback serves when the test may take port 80 there.
TEST_F(HttpTest, PortZeroMeansEighty) {
    // The child tries a network namespace of its own, first alone and then inside a new user
    // namespace, which an unprivileged process needs; if both fail it stays on the machine's
    // loopback.
    const pid_t child = StartChild([] {
        if (unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            ifreq request{};
            std::strcpy(request.ifr_name, "lo");
            if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) _exit(11);
            request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
            if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) _exit(12);
            close(fd);
        }
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in where = rawpeer::Loopback(80);
        // Port 80 is bound and listening before the client starts, so its connection has a
        // listener waiting.
        if (bind(server, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || listen(server, 4) != 0) {
            _exit(13);
        }
        // The server thread takes one connection, reads up to 512 bytes of request, answers and
        // closes; MSG_NOSIGNAL keeps a write to a gone client from raising SIGPIPE.
        std::thread serve([server] {
            const int connection = accept(server, nullptr, nullptr);
            char received[512];
            (void)recv(connection, received, sizeof received, 0);
            const std::string answer = std::string(kOk) + "port eighty";
            (void)send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(connection);
        });
        // Port 0 here must reach the server on 80.
        const BasicString body = HttpGetText("127.0.0.1", "/", 0, 100, 5000);
        serve.join();
        // _exit skips the forked test process's own cleanup and hands WaitChild the status.
        _exit(Str(body) == "port eighty" ? 0 : 14);
    }, Path("child.out").string());
    EXPECT_EQ(WaitChild(child, 30000), 0)
        << "11-12: no loopback in a network of its own; 13: port 80 cannot be taken; 14: wrong body";
}
