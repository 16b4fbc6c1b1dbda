// The network link's commands: host or join a link, register players, send
// and receive short messages between numbered players, and ask the host
// about its players. The network thread (link_thread.h) does all reading;
// these commands send on the connection to the host and wait for answers in
// steps of 20 ms, at most 250 of them.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

// Leaves any running link, listens on the port (0: a free one, see
// LinkHostPort), connects to itself and starts the network thread. False
// when any step fails; the link is then left again.
bool LinkHost(int32_t port);
// Leaves any running link, connects to the host within 5 s, starts the
// network thread, registers the query player and checks that the host
// answers. False when any step fails; the link is then left again.
bool LinkJoin(TextView host, int32_t port);
// Stops the network thread (and waits for it to end), closes the link's
// sockets, gives back its start of the socket layer and resets the link.
void LinkLeave();
// The network thread runs.
bool LinkConnected();
// Whether the host accepts new connections and registrations.
void LinkSetOpen(int32_t open);
// The port the hosting link listens on; 0 when not hosting.
int32_t LinkHostPort();

// Registers a local player under the name (cut to 127 bytes) and waits for
// its id from the host. Without an answer in time, or when the host refuses
// it, the result is no real id (0, or 65280 and above).
int32_t LinkAddPlayer(TextView name);
// Asks the host to remove the player; ids outside 1 to 65279 do nothing.
void LinkRemovePlayer(int32_t id);
// The host's answers; 0 or "NO_DATA" without one in time.
int32_t LinkPlayerCount();
int32_t LinkPlayerId(int32_t index);
BasicString LinkPlayerName(int32_t id);

// A message from one player to another (0: to every other player); at most
// 1024 bytes of the text go. False when there is no connection to the host.
bool LinkSendMessage(int32_t sender, int32_t receiver, TextView text);
// The oldest message queued for a local player, "" when none; its sender
// becomes LinkLastSender.
BasicString LinkReceiveMessage(int32_t player);
int32_t LinkLastSender();
// On the hosting program, the id of one player who left; 0 when none (or not hosting).
int32_t LinkNextDeparture();
