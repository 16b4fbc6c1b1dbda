// The network subsystem's own state: the socket table and the network link.
#pragma once

#include "runtime/net/link_state.h"
#include "runtime/net/socket_table.h"

struct NetworkState {
    SocketTable sockets;
    NetLink link;
};

// The state, made on first use (command-line programs use sockets without a
// program start); made, it fills the program end's network step, which
// leaves the link and closes every socket.
NetworkState& Network();
// The program start's network step.
void StartNetwork();
