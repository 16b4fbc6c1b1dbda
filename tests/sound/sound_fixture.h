// What the sound tests share: WAV files of chosen samples and chunks, the
// disk audio driver (the mixed stream becomes a file), and that stream read
// back and searched.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/host/program_end.h"
#include "runtime/host/program_timer.h"
#include "runtime/sound/sound_effects.h"
#include "runtime/sound/sound_system.h"
#include "support/byte_builder.h"
#include "support/temp_dir.h"

// A chunk: id, the body's size (or the size given), the body, a pad byte
// after an odd body.
inline Bytes Chunk(const char* id, const Bytes& body, int64_t statedSize = -1) {
    Bytes out(id, id + 4);
    PutU32(out, static_cast<uint32_t>(statedSize >= 0 ? statedSize : static_cast<int64_t>(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) out.push_back(0);
    return out;
}

// The 16 bytes of a "fmt " chunk, tag 1 (PCM).
inline Bytes FormatBody(int channels, uint32_t rate, int bits, int blockBytes = -1) {
    if (blockBytes < 0) blockBytes = channels * bits / 8;
    Bytes out;
    PutU16(out, 1);
    PutU16(out, static_cast<uint32_t>(channels));
    PutU32(out, rate);
    PutU32(out, rate * static_cast<uint32_t>(blockBytes));
    PutU16(out, static_cast<uint32_t>(blockBytes));
    PutU16(out, static_cast<uint32_t>(bits));
    return out;
}

// "RIFF", the length of the rest, "WAVE", then the chunks.
inline Bytes RiffWave(const std::vector<Bytes>& chunks) {
    Bytes body = {'W', 'A', 'V', 'E'};
    for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes out = {'R', 'I', 'F', 'F'};
    PutU32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// 16-bit samples (interleaved when stereo) as data bytes.
inline Bytes SampleBytes(const std::vector<int16_t>& samples) {
    Bytes out;
    for (const int16_t sample : samples) PutU16(out, static_cast<uint16_t>(sample));
    return out;
}

// A plain 16-bit WAV file of those samples.
inline Bytes Wav16(const std::vector<int16_t>& samples, int channels = 1, uint32_t rate = 22050) {
    return RiffWave({Chunk("fmt ", FormatBody(channels, rate, 16)), Chunk("data", SampleBytes(samples))});
}

// Samples that differ from frame to frame across the whole range, never 0.
inline std::vector<int16_t> Ramp(int count, int step = 397) {
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int value = (i * step) % 64000 - 32000;
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(value == 0 ? 1 : value);
    }
    return samples;
}

// The disk driver writes the mixed stream to path; it waits delayMs after
// each block (0: as fast as it can).
inline void UseDiskAudio(const std::string& path, int delayMs) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
}

// The stream as written: interleaved left and right samples.
inline std::vector<int16_t> ReadStream(const std::string& path) {
    const Bytes raw = ReadBytes(path);
    std::vector<int16_t> samples(raw.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
    return samples;
}

// The first frame with a sample other than 0, or -1.
inline int64_t FirstSound(const std::vector<int16_t>& stream, int64_t fromFrame = 0) {
    for (int64_t frame = fromFrame; 2 * frame + 1 < static_cast<int64_t>(stream.size()); ++frame) {
        if (stream[2 * frame] != 0 || stream[2 * frame + 1] != 0) return frame;
    }
    return -1;
}

// Frames at which sound starts after at least quietFrames frames of silence
// (the stream's start counts as silence).
inline std::vector<int64_t> Onsets(const std::vector<int16_t>& stream, int64_t quietFrames) {
    std::vector<int64_t> onsets;
    int64_t quiet = quietFrames;
    for (int64_t frame = 0; 2 * frame + 1 < static_cast<int64_t>(stream.size()); ++frame) {
        const bool sound = stream[2 * frame] != 0 || stream[2 * frame + 1] != 0;
        if (sound && quiet >= quietFrames) onsets.push_back(frame);
        quiet = sound ? 0 : quiet + 1;
    }
    return onsets;
}

// Checks that the samples were played at those gains, within one step, from
// the first frame that sounds at or after from, with silence after them.
// Where the next search may begin.
inline int64_t ExpectPlayed(const std::vector<int16_t>& stream, int64_t from, const std::vector<int16_t>& samples,
                     int channels, double left, double right, const std::string& what) {
    const int64_t frames = static_cast<int64_t>(samples.size()) / channels;
    const int64_t start = FirstSound(stream, from);
    EXPECT_GE(start, 0) << what;
    if (start < 0 || static_cast<int64_t>(stream.size()) < 2 * (start + frames + 100)) {
        ADD_FAILURE() << what << ": the stream ends before the sound";
        return static_cast<int64_t>(stream.size());
    }
    int64_t off = 0;
    for (int64_t i = 0; i < frames; ++i) {
        const double l = samples[static_cast<size_t>(i * channels)];
        const double r = samples[static_cast<size_t>(i * channels + channels - 1)];
        const double wantL = std::clamp(std::round(l * left), -32768.0, 32767.0);
        const double wantR = std::clamp(std::round(r * right), -32768.0, 32767.0);
        const int16_t gotL = stream[static_cast<size_t>(2 * (start + i))];
        const int16_t gotR = stream[static_cast<size_t>(2 * (start + i) + 1)];
        if ((std::abs(gotL - wantL) > 1 || std::abs(gotR - wantR) > 1) && off++ < 5) {
            ADD_FAILURE() << what << ": frame " << i << " is " << gotL << "," << gotR << ", not " << wantL << ","
                          << wantR;
        }
    }
    EXPECT_EQ(off, 0) << what << ": frames off by more than one step";
    for (int64_t i = start + frames; i < start + frames + 100; ++i) {
        if (stream[static_cast<size_t>(2 * i)] != 0 || stream[static_cast<size_t>(2 * i + 1)] != 0) {
            ADD_FAILURE() << what << ": sound " << i - start - frames << " frames after the end";
            break;
        }
    }
    return start + frames;
}

// Waits until the condition holds; false after timeoutMs.
template <typename Condition>
bool WaitFor(Condition condition, double timeoutMs = 10000) {
    const double until = ProgramTime() + timeoutMs;
    while (!condition()) {
        if (ProgramTime() > until) return false;
        SleepMs(1);
    }
    return true;
}

// A test with the sound system started in its own process on the disk driver.
class SoundDeviceTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        stream_ = Path("stream.raw").string();
        UseDiskAudio(stream_, DelayMs());
        ASSERT_TRUE(StartSound().device) << ReadLog();
    }

    void TearDown() override {
        ShutdownRuntime();
        TempDirTest::TearDown();
    }

    // The disk driver's wait after each block: 0 runs as fast as it can.
    virtual int DelayMs() const { return 0; }

    // Ends the sound system (its end steps) and reads what it played.
    std::vector<int16_t> FinishStream() {
        ShutdownRuntime();
        return ReadStream(stream_);
    }

    std::string WriteWav(const std::string& name, const Bytes& bytes) {
        WriteBytes(Path(name).string(), bytes);
        return Path(name).string();
    }

    std::string stream_;
};
