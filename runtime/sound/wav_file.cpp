/*
 * Reads a RIFF/WAVE image held in memory into a WavFormat and converts its PCM data to 16-bit
 * samples at a given rate. ParseWav walks the chunks with FindChunk, first to "fmt " and then,
 * searching on from past that chunk, to "data", checking every size against the buffer. ConvertWav
 * must get a format that ParseWav accepted for the same bytes, because it reads the data through
 * dataOffset and dataBytes without checking them again.
 */
#include "runtime/sound/wav_file.h"

#include <cmath>
#include <cstring>
#include <new>

#include "runtime/files/byte_order.h"

namespace {

constexpr uint64_t kChunkHeader = 8;
constexpr uint32_t kFormatBytes = 16;

// Positions are 64-bit and sizes unsigned, so a chunk size near 4 GiB moves
// past the end instead of wrapping back into the file.
bool FindChunk(const uint8_t* bytes, size_t size, uint64_t& position, const char* id, uint64_t& body,
               uint32_t& length) {
    // A header is read only when all 8 of its bytes lie in the buffer; the chunk body may still
    // run past the end, and callers check for that.
    while (position + kChunkHeader <= size) {
        length = LoadU32(bytes + position + 4);
        body = position + kChunkHeader;
        if (std::memcmp(bytes + position, id, 4) == 0) return true;
        // An odd length is followed by a pad byte, so a 5-byte chunk at 12 moves the search on to
        // 12 + 8 + 5 + 1 = 26.
        position = body + length + (length & 1u);
    }
    return false;
}

int32_t Sample(const uint8_t* at, int32_t bits) {
    // Unsigned 8-bit data centres on 128: 255 gives 32512 and 0 gives -32768.
    if (bits == 8) return (static_cast<int32_t>(at[0]) - 128) * 256;
    return static_cast<int16_t>(LoadU16(at));
}

}  // namespace

bool ParseWav(const uint8_t* bytes, size_t size, WavFormat& format) {
    format = WavFormat{};
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    uint64_t position = 12, body = 0;
    uint32_t length = 0;
    if (!FindChunk(bytes, size, position, "fmt ", body, length)) return false;
    if (length < kFormatBytes || body + kFormatBytes > size) return false;
    const uint8_t* fmt = bytes + body;
    const int32_t channels = LoadU16(fmt + 2);
    const uint32_t rate = LoadU32(fmt + 4);
    const int32_t blockBytes = LoadU16(fmt + 12);
    const int32_t bits = LoadU16(fmt + 14);
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
    if (blockBytes != channels * bits / 8 || rate < kWavMinRate || rate > kWavMaxRate) return false;
    // The data chunk is searched for only after the format chunk.
    position = body + length + (length & 1u);
    if (!FindChunk(bytes, size, position, "data", body, length)) return false;
    // The data as far as the file holds it, in whole frames.
    uint64_t present = body < size ? size - body : 0;
    if (present > length) present = length;
    // A trailing partial frame is dropped: 1001 bytes of 16-bit stereo, at 4 bytes per frame, keep
    // 1000.
    present -= present % static_cast<uint64_t>(blockBytes);
    if (present == 0) return false;
    format = WavFormat{channels, rate, bits, blockBytes, body, present};
    return true;
}

bool ConvertWav(const uint8_t* bytes, const WavFormat& format, uint32_t rate, std::vector<int16_t>& samples) {
    const uint64_t frames = format.dataBytes / static_cast<uint64_t>(format.blockBytes);
    // Example: 1000 frames at 11025 Hz become 1000 x 22050 / 11025 = 2000 frames.
    uint64_t outFrames = frames * rate / format.rate;
    if (outFrames == 0) outFrames = 1;
    if (outFrames > kWavMaxFrames) return false;
    const int32_t channels = format.channels;
    const int32_t sampleBytes = format.bits / 8;
    const uint8_t* data = bytes + format.dataOffset;
    try {
        samples.assign(static_cast<size_t>(outFrames * channels), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint64_t out = 0; out < outFrames; ++out) {
        // The source position out x fileRate / rate, as a whole frame and a fraction.
        const uint64_t scaled = out * format.rate;
        const uint64_t frame = scaled / rate;
        const double fraction = static_cast<double>(scaled % rate) / rate;
        // The last source frame has no frame after it, so it interpolates with itself.
        const uint64_t next = frame + 1 < frames ? frame + 1 : frame;
        for (int32_t c = 0; c < channels; ++c) {
            const int32_t a = Sample(data + frame * format.blockBytes + c * sampleBytes, format.bits);
            const int32_t b = Sample(data + next * format.blockBytes + c * sampleBytes, format.bits);
            // Between a = 0 and b = 100 at fraction 0.25, this stores 25.
            samples[out * channels + c] = static_cast<int16_t>(std::lround(a + (b - a) * fraction));
        }
    }
    return true;
}
