// Downloads one resource over HTTP into a file with HttpGetToFile. A plain
// command-line program: it needs no window.
//
//   httpget HOST PORT PATH OUTFILE [--timeout MS]
//
// PORT 0 means 80; MS (default 0: 30 seconds) limits the connect and every
// wait for data. Whatever the server sends after its header is the body: a
// redirect or an error page is saved as it comes. The file is replaced only
// by a complete body. Exit status 0 when done; 1, with the socket error's
// text, when the download failed; 2 for wrong arguments.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "examples/argument_numbers.h"
#include "runtime/net/http_client.h"
#include "runtime/net/socket_errors.h"

namespace {

constexpr int kBadInput = 2;
const char kUsage[] = "usage: httpget HOST PORT PATH OUTFILE [--timeout MS]\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> words;
    long timeout = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timeout") == 0) {
            if (i + 1 == argc || !ReadWholeNumber(argv[++i], INT_MIN, INT_MAX, timeout)) {
                std::fprintf(stderr, "httpget: --timeout needs a whole number of milliseconds\n");
                return kBadInput;
            }
        } else {
            words.push_back(argv[i]);
        }
    }
    long port = 0;
    if (words.size() != 4 || !ReadWholeNumber(words[1], 0, 65535, port)) {
        std::fputs(kUsage, stderr);
        return kBadInput;
    }
    if (HttpGetToFile(words[0], words[2], static_cast<int32_t>(port), words[3], static_cast<int32_t>(timeout))) {
        return 0;
    }
    const BasicString error = SocketErrorText();
    if (SocketLastError() != 0) {
        std::fprintf(stderr, "httpget: %s\n", error.text);
    } else {
        std::fprintf(stderr, "httpget: cannot write %s\n", words[3]);
    }
    return 1;
}
