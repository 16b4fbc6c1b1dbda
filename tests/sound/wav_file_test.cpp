// The WAV parser and converter on files built chunk by chunk.
#include "runtime/sound/wav_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound_fixture.h"

namespace {

// One parser input and its expected outcome; the format fields are checked only for accepted
// cases, and rejected cases leave them at zero.
struct ParseCase {
    std::string what;
    Bytes file;
    bool accepted;
    int channels = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t dataOffset = 0, dataBytes = 0;
};

// count copies of value; the parse cases look only at sizes and offsets, never at the sample
// values.
Bytes Data(size_t count, uint8_t value = 0x40) { return Bytes(count, value); }

// The 16-byte format body plus a zero extra size, an 18-byte body whose data therefore starts two
// bytes later than usual: 46 instead of 44.
Bytes Fmt18(int channels, uint32_t rate, int bits) {
    Bytes body = FormatBody(channels, rate, bits);
    PutU16(body, 0);  // the extra size field of an 18-byte chunk
    return body;
}

// Cuts a file short by drop bytes; drop must not exceed the size, and 0 returns the bytes
// unchanged.
Bytes WithoutTail(Bytes bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Expected offsets follow from a 12-byte RIFF header and 8-byte chunk headers with odd bodies
// padded to even: 12 + (8 + 16) + 8 = 44 for a plain file, a 3-byte junk chunk adds 8 + 3 + 1 = 12
// for 56, and a 7-byte bext chunk before fmt adds 16 for 60. A half frame is dropped: 11 bytes of
// 16-bit stereo, 4 bytes a frame, give 8.
std::vector<ParseCase> ParseCases() {
    const Bytes fmt16 = Chunk("fmt ", FormatBody(1, 22050, 16));
    std::vector<ParseCase> cases = {
        {"16-bit mono", RiffWave({fmt16, Chunk("data", Data(8))}), true, 1, 16, 22050, 44, 8},
        {"8-bit mono at 11025 Hz", RiffWave({Chunk("fmt ", FormatBody(1, 11025, 8)), Chunk("data", Data(5))}), true,
         1, 8, 11025, 44, 5},
        {"16-bit stereo at 44100 Hz", RiffWave({Chunk("fmt ", FormatBody(2, 44100, 16)), Chunk("data", Data(16))}),
         true, 2, 16, 44100, 44, 16},
        {"8-bit stereo", RiffWave({Chunk("fmt ", FormatBody(2, 8000, 8)), Chunk("data", Data(6))}), true, 2, 8, 8000,
         44, 6},
        {"an 18-byte fmt chunk", RiffWave({Chunk("fmt ", Fmt18(1, 22050, 16)), Chunk("data", Data(4))}), true, 1, 16,
         22050, 46, 4},
        // A list chunk and an odd-sized chunk with its pad byte before the data.
        {"a LIST chunk before the data",
         RiffWave({fmt16, Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'a', 'b', 'c', 'd'}), Chunk("data", Data(4))}), true,
         1, 16, 22050, 60, 4},
        {"an odd chunk and its pad byte", RiffWave({fmt16, Chunk("junk", Data(3, 1)), Chunk("data", Data(4))}), true, 1,
         16, 22050, 56, 4},
        {"chunks before fmt", RiffWave({Chunk("bext", Data(7)), fmt16, Chunk("data", Data(2))}), true, 1, 16, 22050,
         60, 2},
        // A data size larger than the file: the frames present.
        {"an oversized data chunk", RiffWave({fmt16, Chunk("data", Data(10), 100000)}), true, 1, 16, 22050, 44, 10},
        {"a data size of 4 GiB - 1", RiffWave({fmt16, Chunk("data", Data(6), 0xFFFFFFFF)}), true, 1, 16, 22050, 44, 6},
        {"a half frame at the end", WithoutTail(RiffWave({Chunk("fmt ", FormatBody(2, 22050, 16)), Chunk("data", Data(11))}), 0),
         true, 2, 16, 22050, 44, 8},
        {"a chunk after the data", RiffWave({fmt16, Chunk("data", Data(4)), Chunk("cue ", Data(4))}), true, 1, 16,
         22050, 44, 4},
        {"the lowest rate", RiffWave({Chunk("fmt ", FormatBody(1, 100, 8)), Chunk("data", Data(1))}), true, 1, 8, 100,
         44, 1},

        {"empty", Bytes{}, false},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, false},
        {"no chunks", RiffWave({}), false},
        {"no fmt chunk", RiffWave({Chunk("data", Data(4))}), false},
        {"data before fmt only", RiffWave({Chunk("data", Data(4)), fmt16}), false},
        {"a short fmt chunk", RiffWave({Chunk("fmt ", WithoutTail(FormatBody(1, 22050, 16), 2)), Chunk("data", Data(4))}),
         false},
        {"a cut fmt chunk", WithoutTail(RiffWave({fmt16}), 4), false},
        {"no data chunk", RiffWave({fmt16}), false},
        {"an empty data chunk", RiffWave({fmt16, Chunk("data", {})}), false},
        {"less than a frame of data", RiffWave({Chunk("fmt ", FormatBody(2, 22050, 16)), Chunk("data", Data(3))}), false},
        {"data cut before its body", WithoutTail(RiffWave({fmt16, Chunk("data", Data(2))}), 2), false},
        {"three channels", RiffWave({Chunk("fmt ", FormatBody(3, 22050, 16)), Chunk("data", Data(6))}), false},
        {"no channels", RiffWave({Chunk("fmt ", FormatBody(0, 22050, 16, 2)), Chunk("data", Data(6))}), false},
        {"24 bits", RiffWave({Chunk("fmt ", FormatBody(1, 22050, 24)), Chunk("data", Data(6))}), false},
        {"4 bits", RiffWave({Chunk("fmt ", FormatBody(1, 22050, 4, 1)), Chunk("data", Data(6))}), false},
        {"a block size that does not fit", RiffWave({Chunk("fmt ", FormatBody(2, 22050, 16, 2)), Chunk("data", Data(8))}),
         false},
        {"a rate of 0", RiffWave({Chunk("fmt ", FormatBody(1, 0, 16)), Chunk("data", Data(8))}), false},
        {"a rate below 100", RiffWave({Chunk("fmt ", FormatBody(1, 99, 16)), Chunk("data", Data(8))}), false},
        {"a rate above 200000", RiffWave({Chunk("fmt ", FormatBody(1, 200001, 16)), Chunk("data", Data(8))}), false},
        // A skipped chunk whose size runs past the end does not wrap around.
        {"a chunk size of 4 GiB - 1", RiffWave({fmt16, Chunk("junk", Data(4), 0xFFFFFFFF), Chunk("data", Data(4))}),
         false},
    };
    return cases;
}

// Each case gets a fresh WavFormat; blockBytes must equal channels times bits over 8, e.g. 2 * 16
// / 8 = 4.
TEST(WavParse, AcceptsWhatItPlaysAndRefusesTheRest) {
    for (const ParseCase& c : ParseCases()) {
        WavFormat format;
        const bool accepted = ParseWav(c.file.data(), c.file.size(), format);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        // A mismatch in acceptance is already reported above; fields of a rejected parse are not
        // compared.
        if (!accepted || !c.accepted) continue;
        EXPECT_EQ(format.channels, c.channels) << c.what;
        EXPECT_EQ(format.bits, c.bits) << c.what;
        EXPECT_EQ(format.rate, c.rate) << c.what;
        EXPECT_EQ(format.blockBytes, c.channels * c.bits / 8) << c.what;
        EXPECT_EQ(format.dataOffset, c.dataOffset) << c.what;
        EXPECT_EQ(format.dataBytes, c.dataBytes) << c.what;
        // Even when the declared data size exceeds the file (100000 or 0xFFFFFFFF against 10 or 6
        // bytes present), the reported range must lie inside the buffer.
        EXPECT_LE(format.dataOffset + format.dataBytes, c.file.size()) << c.what;
    }
}

// EXPECT rather than ASSERT lets it still return, so a failed parse or conversion also shows up as
// a sample mismatch in the caller.
std::vector<int16_t> Convert(const Bytes& file, uint32_t rate = 22050) {
    WavFormat format;
    std::vector<int16_t> samples;
    EXPECT_TRUE(ParseWav(file.data(), file.size(), format));
    EXPECT_TRUE(ConvertWav(file.data(), format, rate, samples));
    return samples;
}

// From 11025 to 22050 Hz each source frame yields two, the second the midpoint with the next
// frame, so {0, 1000, -1000} gives 0, 500, 1000, 0, -1000, and the last frame, with no neighbour,
// is repeated; from 7350 Hz each frame yields three, stepping by 100 between 0 and 300.
TEST(WavConvert, SamplesBecomeSixteenBitsAtTheDeviceRate) {
    // 16 bits at the device's rate: unchanged, stereo kept interleaved.
    const std::vector<int16_t> stereo = {-32768, 32767, 1, -1, 1000, -1000};
    EXPECT_EQ(Convert(Wav16(stereo, 2)), stereo);
    // 8 bits are unsigned around 128.
    const Bytes eight = RiffWave({Chunk("fmt ", FormatBody(1, 22050, 8)), Chunk("data", Bytes{0, 128, 255, 129})});
    // Each 8-bit value becomes (value - 128) * 256: 0 gives -32768, 255 gives 32512 and 129 gives
    // 256.
    EXPECT_EQ(Convert(eight), (std::vector<int16_t>{-32768, 0, 32512, 256}));
    // Half the rate: twice the frames, the new ones half way between
    // neighbours, the last held.
    EXPECT_EQ(Convert(Wav16({0, 1000, -1000}, 1, 11025)), (std::vector<int16_t>{0, 500, 1000, 0, -1000, -1000}));
    // Stereo frames are interpolated channel by channel: between (0, 1000) and (10, 20) the
    // midpoint is (5, 510).
    EXPECT_EQ(Convert(Wav16({0, 1000, 10, 20}, 2, 11025)),
              (std::vector<int16_t>{0, 1000, 5, 510, 10, 20, 10, 20}));
    // Twice the rate: every other frame.
    EXPECT_EQ(Convert(Wav16({1, 2, 3, 4, 5, 6}, 1, 44100)), (std::vector<int16_t>{1, 3, 5}));
    // A third of a frame at a time: interpolated and rounded.
    EXPECT_EQ(Convert(Wav16({0, 300, 600}, 1, 7350)),
              (std::vector<int16_t>{0, 100, 200, 300, 400, 500, 600, 600, 600}));
    // Fewer frames than one at the device rate: still one.
    EXPECT_EQ(Convert(Wav16({7}, 1, 44100)), (std::vector<int16_t>{7}));
}

// From 100 Hz to 22050 Hz each source frame becomes 220.5 frames, so 2^21 bytes would need about
// 462 million samples; ParseWav still accepts the file and only ConvertWav refuses it.
TEST(WavConvert, ARateThatWouldMakeTooLongASoundIsRefused) {
    // 2 MiB of 8-bit mono at 100 Hz would be 2^21 x 220.5 frames.
    const Bytes file = RiffWave({Chunk("fmt ", FormatBody(1, 100, 8)), Chunk("data", Data(size_t{1} << 21))});
    WavFormat format;
    ASSERT_TRUE(ParseWav(file.data(), file.size(), format));
    std::vector<int16_t> samples;
    EXPECT_FALSE(ConvertWav(file.data(), format, 22050, samples));
}

}  // namespace
