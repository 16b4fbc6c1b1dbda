// What the network link does with whole packets, apart from any socket: the
// host's player table, relaying and answers, and a client's delivery to its
// local players. The caller holds the link's lock; replies and relayed
// packets go into the connections' output bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/net/link_state.h"

// The host's part: registrations (while open), removals, messages relayed to
// their receivers' connections (a broadcast to every other non-query player)
// and the answers to requests. Packets too short for their type are ignored.
void ProcessHostPackets(NetLink& link, std::vector<LinkConnection>& connections,
                        const std::vector<LinkPacket>& packets);
// The players registered on a connection that is gone leave the table; their
// ids go to the departure queue.
void DropConnectionPlayers(NetLink& link, int32_t socket);

// A client's part, for packets from its host: messages into the local
// players' queues, answers into the reply queue, a new id to the first local
// player whose registration was sent (a refused one leaves the list).
void ProcessClientPackets(NetLink& link, const std::vector<LinkPacket>& packets);
// The registration packets of local players that asked for one; they are then marked sent.
void TakeRegistrations(NetLink& link, std::vector<uint8_t>& out);
