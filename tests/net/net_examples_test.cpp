// The httpget and linkchat examples, run as programs on loopback.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/net_fixture.h"
#include "net/scripted_server.h"
#include "support/child_program.h"
#include "support/run_command.h"

namespace {

class NetExamplesTest : public TempDirTest {
protected:
    // The program path is quoted here, but the arguments go into the shell line as given, so the
    // tests quote paths themselves.
    static CommandRun Httpget(const std::string& arguments) {
        return RunCommand("'" HTTPGET_PATH "' " + arguments);
    }
};

// A running linkchat with its standard input and output on pipes and its
// standard error in a file.
class Chat {
public:
    // The pipes are close-on-exec so no stray descriptor reaches the program; the dup2 copies onto
    // 0, 1 and 2 lose that flag and survive execv. If a pipe cannot be made, pid_ and both
    // descriptors stay -1.
    Chat(const std::vector<std::string>& arguments, const std::string& errorPath) : errorPath_(errorPath) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            const int error = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(error, 2);
            std::vector<char*> argv{const_cast<char*>(LINKCHAT_PATH)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(LINKCHAT_PATH, argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        // The parent keeps only its own ends; had it kept output[1], reads of output_ would never
        // see end of file after the program exits.
        input_ = input[1];
        output_ = output[0];
    }
    Chat(const Chat&) = delete;
    Chat& operator=(const Chat&) = delete;
    // Closing input first gives the program end of file so it can finish; it is waited for, with
    // 5000 as the limit, only if Wait has not recorded a status.
    ~Chat() {
        CloseInput();
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0 && status_ < 0) WaitChild(pid_, 5000);
    }

    void Say(const std::string& line) const {
        const std::string bytes = line + "\n";
        EXPECT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The next line it printed, or "" after timeoutMs.
    std::string NextLine(int timeoutMs = 10000) {
        // One deadline covers all reads, so a line that arrives in pieces must still finish within
        // timeoutMs.
        const int64_t end = rawpeer::NowMs() + timeoutMs;
        for (;;) {
            // Buffered lines are returned before any wait, since one read can bring several lines.
            const size_t newline = buffered_.find('\n');
            if (newline != std::string::npos) {
                const std::string line = buffered_.substr(0, newline);
                buffered_.erase(0, newline + 1);
                return line;
            }
            const int64_t left = end - rawpeer::NowMs();
            if (left <= 0 || !rawpeer::WaitFor(output_, false, static_cast<int>(left))) return "";
            char piece[1024];
            const ssize_t got = ::read(output_, piece, sizeof piece);
            // On end of file or a read error the result is "", and any unfinished line stays in
            // buffered_.
            if (got <= 0) return "";
            buffered_.append(piece, static_cast<size_t>(got));
        }
    }
    // The whole file is re-read on each 5 ms poll, so text written before the call matches at
    // once.
    bool ErrorSays(const std::string& text, int timeoutMs = 10000) const {
        return Eventually(
            [&] {
                std::ifstream in(errorPath_, std::ios::binary);
                const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                return said.find(text) != std::string::npos;
            },
            timeoutMs);
    }
    void CloseInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // Storing the status keeps the destructor from waiting again.
    int Wait(int timeoutMs = 10000) {
        status_ = WaitChild(pid_, timeoutMs);
        return status_;
    }

private:
    std::string errorPath_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int status_ = -1;
    std::string buffered_;
};

}  // namespace

// The server answers and closes; httpget must print nothing, save only the body after the empty
// line, and send exactly the request checked below.
TEST_F(NetExamplesTest, HttpgetSavesTheBody) {
    ScriptedServer server({SendStep("HTTP/1.0 200 OK\r\n\r\nsaved body\n"), CloseStep()});
    const std::string out = Path("saved.txt").string();
    const CommandRun run = Httpget("127.0.0.1 " + std::to_string(server.Port()) + " /saved.txt '" + out + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadFile(out), "saved body\n");
    EXPECT_EQ(server.Request(), "GET /saved.txt HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Tesmora\r\n\r\n");
}

TEST_F(NetExamplesTest, HttpgetSaysWhyItFailed) {
    const std::string out = Path("never.txt").string();
    // Nothing listens on the port FreePort just released, so the connection is refused; rfind at 0
    // checks that the output starts with the prefix.
    CommandRun run = Httpget("127.0.0.1 " + std::to_string(rawpeer::FreePort(false)) + " / '" + out + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.rfind("httpget: 10061 ", 0), 0u) << run.output;
    {
        // The block makes the silent server join, which waits for httpget's socket to close,
        // before the file is checked.
        ScriptedServer silent({SilenceStep()});
        run = Httpget("--timeout 300 127.0.0.1 " + std::to_string(silent.Port()) + " / '" + out + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output.rfind("httpget: 10060 ", 0), 0u) << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    // No arguments, too few, a port that is not a number or is above 65535, and a --timeout with
    // no value or with a word must each exit with status 2 and a message.
    for (const char* wrong : {"", "127.0.0.1 80 /", "127.0.0.1 http / out", "127.0.0.1 65536 / out",
                              "127.0.0.1 80 / out --timeout", "127.0.0.1 80 / out --timeout soon"}) {
        SCOPED_TRACE(wrong);
        run = Httpget(wrong);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output, "");
    }
}

// Two programs chat: what one types the other prints with the sender's id.
TEST_F(NetExamplesTest, LinkchatCarriesLinesBetweenAHostAndAJoiner) {
    const uint16_t port = rawpeer::FreePort(false);
    Chat host({"host", std::to_string(port), "hana"}, Path("host.err").string());
    // Waiting for the host's message means its port is listening before the joiner connects.
    ASSERT_TRUE(host.ErrorSays("linkchat: hosting on port " + std::to_string(port) + " as 101\n"));
    Chat joiner({"join", "127.0.0.1", std::to_string(port), "jon"}, Path("join.err").string());
    // The joiner's query player registers first.
    ASSERT_TRUE(joiner.ErrorSays("linkchat: joined as 103\n"));
    joiner.Say("hello from jon");
    EXPECT_EQ(host.NextLine(), "103: hello from jon");
    host.Say("hi jon");
    host.Say("");  // empty lines are not sent
    host.Say("how are you?");
    EXPECT_EQ(joiner.NextLine(), "101: hi jon");
    EXPECT_EQ(joiner.NextLine(), "101: how are you?");
    // Closing the joiner's input ends it with status 0, and the host then reports that its id
    // left.
    joiner.CloseInput();
    EXPECT_EQ(joiner.Wait(), 0);
    EXPECT_TRUE(host.ErrorSays("linkchat: 103 left\n"));
    host.CloseInput();
    EXPECT_EQ(host.Wait(), 0);
}

TEST_F(NetExamplesTest, LinkchatSaysWhyItCannotStart) {
    Chat refused({"join", "127.0.0.1", std::to_string(rawpeer::FreePort(false)), "x"}, Path("refused.err").string());
    EXPECT_EQ(refused.Wait(), 1);
    EXPECT_TRUE(refused.ErrorSays("linkchat: cannot join: 10061 "));
    rawpeer::Listener taken;
    // A raw listener holds the port, so hosting on it must fail.
    Chat busy({"host", std::to_string(taken.Port()), "x"}, Path("busy.err").string());
    EXPECT_EQ(busy.Wait(), 1);
    EXPECT_TRUE(busy.ErrorSays("linkchat: cannot host: 10048 "));
    // With too few arguments linkchat prints its usage and exits with status 2.
    const CommandRun run = RunCommand("'" LINKCHAT_PATH "' host");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output.rfind("usage: linkchat", 0), 0u);
}
