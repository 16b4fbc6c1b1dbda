/*
 * Turns link packets into bytes and back. Appending writes the 7-byte header big-endian and clamps
 * the payload to fit it. Reading cuts a byte stream into LinkPacket records, with a LinkStream
 * carrying a split header or payload from one call to the next. Registration payloads are encoded
 * and decoded here, their numbers little-endian through the byte-order helpers, and names are
 * copied so they always end with a zero byte.
 */
#include "runtime/net/link_packets.h"

#include <cstring>

namespace {

// Most significant byte first, as all three 16-bit header fields are written; 0x0102 gives 01 then
// 02, which BigWord reads back as 0x0102.
void PutBigWord(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

uint16_t BigWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }

// The payload length a header announces.
int32_t AnnouncedLength(const uint8_t* header) { return BigWord(header + 1); }

// Callers check the announced length against kLinkMaxPayload first, so the copy and the zero after
// it stay inside payload's 1025 bytes.
void TakePacket(const uint8_t* bytes, int32_t connection, std::vector<LinkPacket>& packets) {
    LinkPacket& packet = packets.emplace_back();
    packet.type = bytes[0];
    packet.length = BigWord(bytes + 1);
    packet.receiver = BigWord(bytes + 3);
    packet.sender = BigWord(bytes + 5);
    packet.connection = connection;
    std::memcpy(packet.payload, bytes + kLinkHeaderBytes, packet.length);
    packet.payload[packet.length] = 0;
}

}  // namespace

void AppendLinkPacket(std::vector<uint8_t>& out, uint8_t type, uint16_t receiver, uint16_t sender,
                      const void* payload, int32_t length) {
    // A negative length sends an empty payload and one above 1024 is cut to 1024, so the header's
    // length field always matches the bytes appended after it.
    if (length < 0) length = 0;
    if (length > kLinkMaxPayload) length = kLinkMaxPayload;
    uint8_t header[kLinkHeaderBytes];
    header[0] = type;
    PutBigWord(header + 1, static_cast<uint16_t>(length));
    PutBigWord(header + 3, receiver);
    PutBigWord(header + 5, sender);
    out.insert(out.end(), header, header + kLinkHeaderBytes);
    const auto* bytes = static_cast<const uint8_t*>(payload);
    if (length > 0) out.insert(out.end(), bytes, bytes + length);
}

void AppendLinkPacket(std::vector<uint8_t>& out, const LinkPacket& packet) {
    AppendLinkPacket(out, packet.type, packet.receiver, packet.sender, packet.payload, packet.length);
}

bool ReadLinkPackets(LinkStream& stream, const uint8_t* bytes, int64_t count, int32_t connection,
                     std::vector<LinkPacket>& packets) {
    int64_t at = 0;
    for (;;) {
        // Whole packets straight from the received bytes while nothing is pending.
        if (stream.used == 0) {
            // Example: 20 bytes holding a 7+5 packet, then 8 bytes of one announcing 10. The first
            // is taken (at 12), the second breaks the loop, and the pending path copies its header
            // (at 19), then its one remaining byte, and returns with used 8.
            while (count - at >= kLinkHeaderBytes) {
                const int32_t length = AnnouncedLength(bytes + at);
                if (length > kLinkMaxPayload) return false;
                if (count - at < kLinkHeaderBytes + length) break;
                TakePacket(bytes + at, connection, packets);
                at += kLinkHeaderBytes + length;
            }
            if (at == count) return true;
        }
        // Part of a packet: gather its header, then its payload.
        const bool header = stream.used >= kLinkHeaderBytes;
        // The header is gathered alone first, so the payload length is known before any payload is
        // copied; take never runs past need, so pending never holds bytes of the next packet.
        const int32_t need = header ? kLinkHeaderBytes + AnnouncedLength(stream.pending) : kLinkHeaderBytes;
        const int64_t take = need - stream.used < count - at ? need - stream.used : count - at;
        std::memcpy(stream.pending + stream.used, bytes + at, static_cast<size_t>(take));
        stream.used += static_cast<int32_t>(take);
        at += take;
        if (stream.used < kLinkHeaderBytes) return true;  // every byte taken
        const int32_t length = AnnouncedLength(stream.pending);
        if (length > kLinkMaxPayload) return false;
        // A completed packet empties pending, and the next round of the loop goes back to taking
        // whole packets straight from the bytes.
        if (stream.used == kLinkHeaderBytes + length) {
            TakePacket(stream.pending, connection, packets);
            stream.used = 0;
        } else if (at == count) {
            return true;  // the payload's rest is still to come
        }
    }
}

// The check rejects a word that would run past the payload; offset 0 on a 1-byte payload gives 0.
uint16_t LinkPayloadWord(const LinkPacket& packet, int32_t offset) {
    if (offset < 0 || offset + 2 > packet.length) return 0;
    return LoadU16(packet.payload + offset);
}

// The zero fill comes first so that the bytes after the name's own length stay zero in the
// 128-byte name field.
void EncodeLinkRegistration(const LinkRegistration& registration, uint8_t out[kLinkRegistrationBytes]) {
    std::memset(out, 0, kLinkRegistrationBytes);
    StoreU32(out, registration.value);
    StoreU16(out + 4, registration.field);
    out[6] = registration.query;
    out[7] = registration.hosted;
    std::memcpy(out + 8, registration.name, std::strlen(registration.name));
}

// The name goes through CopyLinkName, so a peer's name without a zero byte still ends terminated,
// cut at 127 bytes.
bool DecodeLinkRegistration(const LinkPacket& packet, LinkRegistration& registration) {
    if (packet.length < kLinkRegistrationBytes) return false;
    const uint8_t* in = packet.payload;
    registration.value = LoadU32(in);
    registration.field = LinkPayloadWord(packet, 4);
    registration.query = in[6];
    registration.hosted = in[7];
    CopyLinkName(registration.name, reinterpret_cast<const char*>(in + 8), kLinkNameBytes);
    return true;
}

// Stops at length, at 127 or at the first zero byte, whichever comes first, then zeroes the rest;
// "Ann" gives 3 bytes followed by 125 zeros.
void CopyLinkName(char (&name)[kLinkNameBytes], const char* text, int32_t length) {
    int32_t count = 0;
    while (count < length && count < kLinkNameBytes - 1 && text[count] != 0) ++count;
    std::memcpy(name, text, static_cast<size_t>(count));
    std::memset(name + count, 0, static_cast<size_t>(kLinkNameBytes - count));
}
