// NetworkThread: does all reading from the link's sockets. Each pass sends
// the registrations asked for, waits at most 10 ms for any socket, reads what
// has come (whole packets only; a part waits for its rest), accepts one
// connection while the host is open, lets the host and the local players act
// on the packets, and sends what they queued. It never ends the program:
// failures only close connections.
#pragma once

#include <cstdint>

#include "runtime/net/link_state.h"

// Runs until the link's stop request; argument: the NetLink. Then closes the
// connections and the one to the host, and clears the running flag.
int32_t NetworkThread(void* argument);

// Queues bytes for the host on the client connection and sends what the OS
// takes now (the network thread sends the rest). False when there is no
// connection to the host or it is lost.
bool SendToHost(NetLink& link, const uint8_t* bytes, size_t count);
