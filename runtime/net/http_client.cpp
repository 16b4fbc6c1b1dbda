#include "runtime/net/http_client.h"

#include <string>
#include <vector>

#include "runtime/files/file_source.h"
#include "runtime/files/memory_file.h"
#include "runtime/files/replace_file.h"
#include "runtime/net/socket_errors.h"
#include "runtime/net/socket_table.h"
#include "runtime/platform/os_files.h"

namespace {

constexpr uint16_t kDefaultPort = 80;
constexpr int64_t kReceiveChunk = 64 * 1024;

// Where the body goes: a file, a text of limited length, or both.
struct HttpBody {
    PlatformFile file = kNoFile;
    std::string* text = nullptr;
    int64_t textLimit = 0;
    // The header ends at the first empty line: a line feed counts one, a
    // carriage return leaves the count, any other byte starts it again.
    bool headerDone = false;
    int lineEnds = 0;
};

std::string Text(TextView view) { return std::string(view.text, static_cast<size_t>(view.length)); }

// Takes one received piece; false when the file cannot take it. full: the
// text has every byte it may hold, so nothing more needs to be read.
bool TakeBytes(HttpBody& body, const uint8_t* bytes, int64_t count, bool& full) {
    int64_t at = 0;
    while (!body.headerDone && at < count) {
        const uint8_t byte = bytes[at++];
        if (byte == '\n') {
            body.headerDone = ++body.lineEnds == 2;
        } else if (byte != '\r') {
            body.lineEnds = 0;
        }
    }
    if (!body.headerDone) return true;
    const int64_t rest = count - at;
    if (body.file != kNoFile && rest > 0 && PlatformWriteFile(body.file, bytes + at, rest) != rest) return false;
    if (body.text != nullptr) {
        const int64_t room = body.textLimit - static_cast<int64_t>(body.text->size());
        body.text->append(reinterpret_cast<const char*>(bytes + at), static_cast<size_t>(rest < room ? rest : room));
        full = static_cast<int64_t>(body.text->size()) >= body.textLimit;
    }
    return true;
}

// Sends the request and reads the reply into body until the server closes
// (or the text is full). Failures leave their code in SocketLastError.
bool Transfer(int32_t socket, TextView host, TextView path, int32_t waitMs, HttpBody& body) {
    const std::string request = "GET " + Text(path) + " HTTP/1.0\r\nHost:" + Text(host) +
                                "\r\nAccept: */*\r\nUser-Agent: Tesmora\r\n\r\n";
    if (SendSocketBytes(socket, request.data(), static_cast<int64_t>(request.size()), false, 0, 0, waitMs) < 0) {
        return false;
    }
    std::vector<uint8_t> buffer(kReceiveChunk);
    for (;;) {
        const int64_t got = ReceiveSocketBytes(socket, buffer.data(), kReceiveChunk);
        if (got == -2) {
            // A silent server runs out the caller's time instead of holding the program.
            const int32_t ready = WaitSocket(socket, false, waitMs);
            if (ready == 0) SetSocketError(kSocketTimedOut);
            if (ready <= 0) return false;
            continue;
        }
        if (got < 0) return false;  // a reset is a failure, never a finished download
        if (got == 0) {
            if (body.headerDone) return true;
            SetSocketError(kSocketConnectionAborted);  // closed before the header ended
            return false;
        }
        bool full = false;
        if (!TakeBytes(body, buffer.data(), got, full)) return false;
        if (full) return true;
    }
}

// The whole exchange with the socket layer started and stopped around it;
// a failure's code survives the stop.
bool HttpGet(TextView host, TextView path, int32_t port, int32_t timeoutMs, HttpBody& body) {
    if (port < 0 || port > 65535) {
        SetSocketError(kSocketInvalidArgument);
        return false;
    }
    SocketStart();
    const int32_t waitMs = SocketWaitMs(timeoutMs);
    uint32_t address = 0;
    bool done = false;
    if (ResolveHostAddress(host, address)) {
        const int32_t socket = ConnectSocket(address, port == 0 ? kDefaultPort : static_cast<uint16_t>(port), waitMs);
        if (socket >= 0) {
            done = Transfer(socket, host, path, waitMs, body);
            const int32_t error = SocketLastError();
            CloseSocketEntry(socket);
            SetSocketError(error);
        }
    }
    const int32_t error = done ? kSocketSuccess : SocketLastError();
    SocketStop();
    SetSocketError(error);
    return done;
}

}  // namespace

bool HttpGetToFile(TextView host, TextView path, int32_t port, TextView fileName, int32_t timeoutMs) {
    SetSocketError(kSocketSuccess);
    OsPath target;
    if (fileName.length <= 0 || IsMemoryFileName(fileName) || !NormalisePath(fileName, target)) return false;
    std::string temporary;
    HttpBody body;
    body.file = PlatformCreateFileBeside(target.text, temporary);
    if (body.file == kNoFile) return false;
    const bool done = HttpGet(host, path, port, timeoutMs, body);
    PlatformCloseFile(body.file);
    return ReplaceWithFileBeside(temporary, target.text, done);  // only a complete body
}

BasicString HttpGetText(TextView host, TextView path, int32_t port, int32_t maximumLength, int32_t timeoutMs) {
    std::string text;
    HttpBody body;
    body.text = &text;
    body.textLimit = maximumLength > 0 ? maximumLength : 0;
    if (!HttpGet(host, path, port, timeoutMs, body)) return BasicString();
    return BasicString(text.c_str());  // the text ends at its first zero byte
}
