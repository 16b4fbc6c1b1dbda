/*
 * Creates the network state on the first Network() call. The socket table and both link mutexes
 * are set up before the state is stored in the host, and the program end's network step is
 * registered then, to leave the link and close every socket.
 */
#include "runtime/net/network_state.h"

#include "runtime/host/program_end.h"
#include "runtime/host/runtime_host.h"
#include "runtime/net/net_link.h"

namespace {

void ReleaseNetwork() {
    LinkLeave();
    CloseAllSockets();
}

}  // namespace

NetworkState& Network() {
    RuntimeHost& host = Host();
    if (host.network == nullptr) {
        auto* state = new NetworkState();
        InitSocketTable(state->sockets);
        CreateHostMutex(&state->link.lock);
        PlatformInitMutex(&state->link.sendLock);
        host.network = state;
        SetEndStep(EndStep::Network, ReleaseNetwork);
    }
    return *host.network;
}

void StartNetwork() { Network(); }
