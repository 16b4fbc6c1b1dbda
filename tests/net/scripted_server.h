// A scripted HTTP server on loopback for the client's tests: it takes one
// connection, keeps the request's bytes (up to the empty line that ends
// them), then plays its script: pieces of answer with pauses between them,
// and an orderly close, a reset, or silence until the client goes. Every
// wait has a deadline, so a test never hangs on it.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "net/raw_peer.h"

struct ServerStep {
    enum Kind { Send, Pause, Close, Reset, Silence } kind = Send;
    std::string bytes;  // Send
    int ms = 0;         // Pause
};

inline ServerStep SendStep(std::string bytes) { return {ServerStep::Send, std::move(bytes), 0}; }
inline ServerStep PauseStep(int ms) { return {ServerStep::Pause, {}, ms}; }
inline ServerStep CloseStep() { return {ServerStep::Close, {}, 0}; }
inline ServerStep ResetStep() { return {ServerStep::Reset, {}, 0}; }
// Says nothing more and waits (at most 20 s) for the client to close.
inline ServerStep SilenceStep() { return {ServerStep::Silence, {}, 0}; }

class ScriptedServer {
public:
    // watchForSecond: after the script, wait a little for a second connection.
    explicit ScriptedServer(std::vector<ServerStep> script, bool watchForSecond = false)
        : script_(std::move(script)), watchForSecond_(watchForSecond) {
        thread_ = std::thread([this] { Run(); });
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;
    ~ScriptedServer() { Join(); }

    uint16_t Port() const { return listener_.Port(); }

    // Waits for the script's end; afterwards the request, the number of
    // connections taken and whether the client went away are readable.
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    const std::string& Request() {
        Join();
        return request_;
    }
    bool ClientClosed() {
        Join();
        return clientClosed_;
    }
    // A second connection within a short while after the script (a client
    // that followed a redirect would make one); only when watched for.
    bool SecondConnection() {
        Join();
        return second_;
    }

private:
    void Run() {
        rawpeer::Connection connection = listener_.Accept(20000);
        if (!connection.Valid()) return;
        const int64_t end = rawpeer::NowMs() + 20000;
        while (request_.find("\r\n\r\n") == std::string::npos && rawpeer::NowMs() < end) {
            const std::string piece = connection.Read(1, static_cast<int>(end - rawpeer::NowMs()));
            if (piece.empty()) break;
            request_ += piece;
        }
        for (const ServerStep& step : script_) {
            switch (step.kind) {
                case ServerStep::Send: connection.Send(step.bytes); break;
                case ServerStep::Pause: rawpeer::Nap(step.ms); break;
                case ServerStep::Close: connection.Close(); break;
                case ServerStep::Reset: connection.Reset(); break;
                case ServerStep::Silence: clientClosed_ = connection.ClosedWithin(20000); break;
            }
        }
        connection.Close();
        if (watchForSecond_) second_ = listener_.Accept(200).Valid();
    }

    rawpeer::Listener listener_;
    std::vector<ServerStep> script_;
    bool watchForSecond_ = false;
    std::string request_;
    bool clientClosed_ = false;
    bool second_ = false;
    std::thread thread_;
};
