// The socket commands of programs: TCP and UDP sockets by table index, names
// and addresses. Sockets are non-blocking unless a program switches one.
// Addresses are 32-bit in host order (the first dotted number in the high
// byte); each command leaves its result in SocketLastError (socket_errors.h).
#pragma once

#include <cstdint>

#include "runtime/net/socket_table.h"
#include "runtime/values/string_value.h"

// SocketStart and SocketStop count (socket_table.h); sockets can be opened
// only while the socket layer is started.

// A TCP socket listening on any local address and the port (address reuse on,
// backlog 10): the index, or -1. On port 0 the OS chooses a free port, which
// SocketPeerPort then gives.
int32_t TcpListen(int32_t port);
// One pending connection as a new entry (the peer's address in address):
// the index, or -1 (10035 when none is pending; error 0 on a UDP entry).
int32_t TcpAccept(int32_t listener, int32_t& address);
// Connects to the host (HostToAddress rules) and port within timeoutMs (0 or
// less, or above 30000: 30000): the index, or -1 (10036 when out of time).
int32_t TcpConnect(TextView host, int32_t port, int32_t timeoutMs);
// A UDP socket with address reuse and broadcast, bound to the port unless it is 0.
int32_t UdpOpen(int32_t port);

// The text's bytes on a TCP socket: the count sent, or -1.
int32_t SocketSendText(int32_t index, TextView text);
// The text as one datagram to the address and port: the count sent, or -1.
int32_t UdpSendText(int32_t index, TextView text, int32_t address, int32_t port);
// Receives once, at most maximumLength bytes (1 to 1 MiB, else refused with
// -1): the count received, 0 when the peer has closed or reset the
// connection, -2 when nothing has arrived yet, -1 on failure. The text ends
// at the first zero byte.
int32_t SocketReceiveText(int32_t index, BasicString& text, int32_t maximumLength);
bool SocketClose(int32_t index);
bool SocketSetBlocking(int32_t index, int32_t blocking);
// The entry's address and port, host order (for UDP the last datagram's sender).
int32_t SocketPeerAddress(int32_t index);
int32_t SocketPeerPort(int32_t index);

// The IPv4 address of the name, or -1; "" means this machine's first address.
int32_t HostToAddress(TextView host);
// "%d.%d.%d.%d", high byte first.
BasicString AddressToText(int32_t address);
// This machine's addresses separated by "|", loopback last; "" when none.
BasicString LocalAddresses();

// The longest receive a program may ask for.
inline constexpr int32_t kMaxReceiveLength = 1 << 20;
