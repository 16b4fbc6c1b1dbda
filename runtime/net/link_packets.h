// The network link's packets on the wire: a 7-byte header (type, payload
// length, first id = the receiver, second id = the sender; the three 16-bit
// fields most significant byte first) and a payload of at most 1024 bytes.
// Numbers inside payloads are little-endian, as the peers have always written
// them. LinkStream cuts one connection's byte stream into whole packets.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/files/byte_order.h"

inline constexpr int32_t kLinkHeaderBytes = 7;
inline constexpr int32_t kLinkMaxPayload = 1024;
inline constexpr int32_t kLinkMaxPacket = kLinkHeaderBytes + kLinkMaxPayload;

enum LinkPacketType : uint8_t {
    kLinkRegister = 1,     // client -> host: a player, with its registration payload
    kLinkRegistered = 2,   // host -> client: the new id in the receiver field
    kLinkMessage = 3,      // any: a text for one player, or for all (kLinkEveryone)
    kLinkRemove = 4,       // client -> host: the player in the sender field leaves
    kLinkCountQuery = 101,     // registered players (query players not counted); answer: 16-bit count
    kLinkIdQuery = 102,        // 16-bit index; answer: that player's 16-bit id, or 0
    kLinkNameQuery = 103,      // 16-bit id; answer: the name, or "NO_DATA"
    kLinkPresenceQuery = 104,  // answer: 16-bit 1
};

// Player ids and what the reserved ones mean.
inline constexpr uint16_t kLinkFirstId = 101;
inline constexpr uint16_t kLinkLastId = 65279;
inline constexpr uint16_t kLinkNoId = 0xFF00;                    // none yet, or refused
inline constexpr uint16_t kLinkRegistrationSent = 0xFFFC;       // -4
inline constexpr uint16_t kLinkRegistrationRequested = 0xFFFE;  // -2
inline constexpr uint16_t kLinkEveryone = 0xFFFF;               // a message's receiver -1

inline bool IsLinkPlayerId(int32_t id) { return id >= 1 && id <= kLinkLastId; }

// The registration payload: 32-bit value (the host's own use), 16-bit field,
// query flag, hosting flag, then the name in 128 bytes (at most 127 of them
// text, zero-filled).
inline constexpr int32_t kLinkNameBytes = 128;
inline constexpr int32_t kLinkRegistrationBytes = 136;
// The name answered for a player the host does not know.
inline constexpr char kLinkNoData[] = "NO_DATA";

struct LinkPacket {
    uint8_t type = 0;
    uint16_t length = 0;   // payload bytes
    uint16_t receiver = 0;
    uint16_t sender = 0;
    int32_t connection = -1;  // the socket index it arrived on
    uint8_t payload[kLinkMaxPayload + 1] = {};  // a zero byte follows the payload
};

// Appends one packet (header and payload, at most kLinkMaxPayload bytes of it) to out.
void AppendLinkPacket(std::vector<uint8_t>& out, uint8_t type, uint16_t receiver, uint16_t sender,
                      const void* payload, int32_t length);
void AppendLinkPacket(std::vector<uint8_t>& out, const LinkPacket& packet);

// The bytes of one connection that do not yet make a whole packet: a header
// split across reads, or a payload still arriving.
struct LinkStream {
    uint8_t pending[kLinkMaxPacket] = {};
    int32_t used = 0;
};

// Adds received bytes to the stream and appends every packet they complete
// to packets (marked with connection). False when a header announces more
// than kLinkMaxPayload bytes: nothing after it can be framed, so the
// connection must go.
bool ReadLinkPackets(LinkStream& stream, const uint8_t* bytes, int64_t count, int32_t connection,
                     std::vector<LinkPacket>& packets);

// A little-endian payload number (StoreU16 writes them); 0 when the payload
// is too short.
uint16_t LinkPayloadWord(const LinkPacket& packet, int32_t offset);

struct LinkRegistration {
    uint32_t value = 0;
    uint16_t field = 0;
    uint8_t query = 0;
    uint8_t hosted = 0;
    char name[kLinkNameBytes] = {};  // always zero-terminated
};
void EncodeLinkRegistration(const LinkRegistration& registration, uint8_t out[kLinkRegistrationBytes]);
// False for a payload shorter than a registration.
bool DecodeLinkRegistration(const LinkPacket& packet, LinkRegistration& registration);
// Copies at most 127 bytes of text, up to its first zero byte, and ends it.
void CopyLinkName(char (&name)[kLinkNameBytes], const char* text, int32_t length);
