/*
 * Keeps the last socket result for each thread and turns codes into text. Socket commands write
 * tLastError through SetSocketError, so a code set on the network thread never shows in the
 * program's thread. SocketErrorMessage searches the fixed table from the start; SocketErrorText
 * formats the current code with its message.
 */
#include "runtime/net/socket_errors.h"

#include <cstdio>

namespace {

// thread_local: each thread sees only the codes its own calls set, and 0 until its first one.
thread_local int32_t tLastError = 0;

struct ErrorText {
    int32_t code;
    const char* message;
};
// Pairs each known code with its message; the search takes the first entry whose code matches.
constexpr ErrorText kMessages[] = {
    {kSocketSuccess, "The operation completed successfully."},
    {kSocketTableFull, "No free socket entry is left."},
    {kSocketInterrupted, "A blocking operation was interrupted."},
    {kSocketBadHandle, "The socket handle is not valid."},
    {kSocketAccessDenied, "Access to the socket was denied."},
    {kSocketBadAddress, "The system detected an invalid address."},
    {kSocketInvalidArgument, "An invalid argument was supplied."},
    {kSocketTooManyOpen, "Too many open sockets."},
    {kSocketWouldBlock, "The operation would block: no data yet, or no room to send."},
    {kSocketInProgress, "The operation is still in progress: a connection attempt timed out."},
    {kSocketAlready, "An operation is already in progress on this socket."},
    {kSocketNotSocket, "There is no open socket with this number."},
    {kSocketNeedsDestination, "A destination address is required."},
    {kSocketMessageSize, "The message is too long."},
    {kSocketWrongProtocol, "The protocol is the wrong type for this socket."},
    {kSocketBadOption, "The option is not known or not supported."},
    {kSocketProtocolUnsupported, "The protocol is not supported."},
    {kSocketTypeUnsupported, "The socket type is not supported."},
    {kSocketOperationUnsupported, "The operation is not supported on this socket."},
    {kSocketFamilyUnsupported, "The address family is not supported."},
    {kSocketAddressInUse, "The address is already in use."},
    {kSocketAddressUnavailable, "The requested address is not valid in its context."},
    {kSocketNetworkDown, "The network is down."},
    {kSocketNetworkUnreachable, "The network cannot be reached."},
    {kSocketNetworkReset, "The connection was broken by a network reset."},
    {kSocketConnectionAborted, "The connection was closed before the transfer was complete."},
    {kSocketConnectionReset, "The connection was reset by the remote host."},
    {kSocketNoBuffers, "No buffer space is available."},
    {kSocketAlreadyConnected, "The socket is already connected."},
    {kSocketNotConnected, "The socket is not connected."},
    {kSocketShutDown, "The socket has been shut down."},
    {kSocketTimedOut, "The connection timed out: the other side did not answer in time."},
    {kSocketRefused, "The connection was refused: nothing listens there."},
    {kSocketNameTooLong, "The name is too long."},
    {kSocketHostDown, "The host is down."},
    {kSocketHostUnreachable, "There is no route to the host."},
    {kSocketNotStarted, "The socket layer has not been started."},
    {kSocketHostNotFound, "No such host is known."},
    {kSocketTryAgain, "The name could not be resolved now; try again later."},
    {kSocketNoRecovery, "The name lookup failed for good."},
    {kSocketNoAddress, "The name is known but has no address."},
};

}  // namespace

int32_t SocketLastError() { return tLastError; }

void SetSocketError(int32_t code) { tLastError = code; }

const char* SocketErrorMessage(int32_t code) {
    for (const ErrorText& entry : kMessages) {
        if (entry.code == code) return entry.message;
    }
    // An unknown code gives null, which SocketErrorText turns into an empty string.
    return nullptr;
}

BasicString SocketErrorText() {
    const char* message = SocketErrorMessage(tLastError);
    if (message == nullptr) return BasicString();
    // 160 bytes hold a code and any message listed here; snprintf cuts anything longer.
    char text[160];
    // The number comes first, then a space and the message, as in a code followed by its sentence.
    std::snprintf(text, sizeof text, "%d %s", tLastError, message);
    return BasicString(text);
}
