// A small chat over the network link: every line typed goes to every other
// player, and every message that comes is printed as "ID: text". A plain
// command-line program: it needs no window.
//
//   linkchat host PORT NAME            host the link on PORT (0: a free one) and chat
//   linkchat join ADDRESS PORT NAME    join the link hosted at ADDRESS and PORT
//
// Start the host in one terminal and join from another. What the link does
// (its port, this player's id, players leaving) is said on standard error.
// The end of the input (Ctrl-D) leaves the link and ends the program. Exit
// status 0 when it ended so; 1, with the socket error's text, when the link
// could not be made or was lost; 2 for wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "examples/argument_numbers.h"
#include "runtime/host/program_timer.h"
#include "runtime/net/net_link.h"
#include "runtime/net/socket_errors.h"

namespace {

constexpr int kBadInput = 2;
const char kUsage[] =
    "usage: linkchat host PORT NAME\n"
    "       linkchat join ADDRESS PORT NAME\n";

// Lines typed, handed from the reading thread to the chat loop.
struct Typed {
    std::mutex lock;
    std::deque<std::string> lines;
    bool ended = false;
};

int Fail(const char* what) {
    const BasicString error = SocketErrorText();
    std::fprintf(stderr, "linkchat: %s: %s\n", what, error.text);
    LinkLeave();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool host = argc == 4 && std::strcmp(argv[1], "host") == 0;
    const bool join = argc == 5 && std::strcmp(argv[1], "join") == 0;
    long port = 0;
    if ((!host && !join) || !ReadWholeNumber(argv[host ? 2 : 3], 0, 65535, port)) {
        std::fputs(kUsage, stderr);
        return kBadInput;
    }
    const char* name = argv[host ? 3 : 4];
    if (host && !LinkHost(static_cast<int32_t>(port))) return Fail("cannot host");
    if (join && !LinkJoin(argv[2], static_cast<int32_t>(port))) return Fail("cannot join");
    const int32_t self = LinkAddPlayer(name);
    if (self < 1 || self > 65279) return Fail("no player id from the host");
    if (host) {
        std::fprintf(stderr, "linkchat: hosting on port %d as %d\n", LinkHostPort(), self);
    } else {
        std::fprintf(stderr, "linkchat: joined as %d\n", self);
    }

    // Standard input is read on a thread of its own, so that messages are
    // printed while nobody types.
    static Typed typed;
    std::thread reader([] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::lock_guard<std::mutex> lock(typed.lock);
            typed.lines.push_back(line);
        }
        std::lock_guard<std::mutex> lock(typed.lock);
        typed.ended = true;
    });
    reader.detach();

    for (;;) {
        std::deque<std::string> lines;
        bool ended = false;
        {
            std::lock_guard<std::mutex> lock(typed.lock);
            lines.swap(typed.lines);
            ended = typed.ended;
        }
        for (const std::string& line : lines) {
            if (!line.empty() && !LinkSendMessage(self, 0, line.c_str())) return Fail("the link is lost");
        }
        for (BasicString text = LinkReceiveMessage(self); text.length > 0; text = LinkReceiveMessage(self)) {
            std::printf("%d: %s\n", LinkLastSender(), text.text);
        }
        for (int32_t gone = LinkNextDeparture(); gone != 0; gone = LinkNextDeparture()) {
            std::fprintf(stderr, "linkchat: %d left\n", gone);
        }
        std::fflush(stdout);
        if (ended) break;
        SleepMs(20);
    }
    LinkLeave();
    return 0;
}
