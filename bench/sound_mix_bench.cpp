// Ten seconds of output mixed from 64 voices (half mono, half stereo, each
// longer than the run, at gains of their own), in the audio callback's
// 512-frame blocks, against a plain scalar loop that sums the same samples
// with the same gains frame by frame and holds each sum to 16 bits. The
// target is at most 2 times the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "runtime/sound/sound_mixer.h"

namespace {

constexpr int32_t kVoices = 64;
// Frames mixed per iteration; both loops walk them in kBlock steps.
constexpr int32_t kFrames = 22050 * 10;
constexpr int32_t kBlock = 512;

// Owns each voice's sample buffer and the SoundVoice records that point into it.
struct BenchVoices {
    std::vector<std::vector<int16_t>> samples;
    std::vector<SoundVoice> voices;

    BenchVoices() {
        std::mt19937 random(64);
        std::uniform_int_distribution<int> sample(-32768, 32767);
        for (int32_t v = 0; v < kVoices; ++v) {
            // Even voices are mono and odd voices stereo.
            const int32_t channels = v % 2 == 0 ? 1 : 2;
            // The extra 100 frames keep the plain loop's index done + i inside every buffer up to
            // the last frame.
            std::vector<int16_t> data(static_cast<size_t>(kFrames + 100) * channels);
            // Dividing by 16 keeps each sample within -2048 to 2047.
            for (int16_t& s : data) s = static_cast<int16_t>(sample(random) / 16);
            samples.push_back(std::move(data));
            SoundVoice voice;
            voice.channels = channels;
            voice.frames = kFrames + 100;
            // Volume runs over v % 7 from 0.2 (v = 0) to 1.0 (v = 6); pan runs over v % 5 through
            // -1, -0.5, 0, 0.5 and 1, so voices 0 and 4 sit at opposite sides.
            VoiceGains(VolumeAttenuation(0.2 + 0.8 * (v % 7) / 6.0), PanValue((v % 5 - 2) / 2.0), voice.gainLeft,
                       voice.gainRight);
            voices.push_back(voice);
        }
        // Each voice reads from its own buffer in samples.
        for (int32_t v = 0; v < kVoices; ++v) voices[v].samples = samples[v].data();
    }

    // Every voice back at its start, playing.
    void Rewind() {
        for (SoundVoice& voice : voices) {
            // Resetting position and playing before each iteration makes every timed run start
            // from the same state, whatever the previous run left.
            voice.position = 0;
            voice.playing = true;
        }
    }
};

BenchVoices& Voices() {
    static BenchVoices voices;
    return voices;
}

void BM_MixVoices64(benchmark::State& state) {
    BenchVoices& bench = Voices();
    std::vector<SoundVoice*> list;
    // MixVoices takes an array of voice pointers, built once outside the timed loop.
    for (SoundVoice& voice : bench.voices) list.push_back(&voice);
    // Room for kBlock interleaved left and right samples.
    std::vector<int16_t> block(2 * kBlock);
    int64_t check = 0;
    for (auto _ : state) {
        bench.Rewind();
        for (int32_t done = 0; done < kFrames; done += kBlock) {
            // Zeroed before every call, inside the timed loop.
            std::fill(block.begin(), block.end(), int16_t{0});
            // kFrames is 430 full blocks plus 340 frames (430 × 512 = 220160, leaving 340), so the
            // last call mixes 340 frames.
            MixVoices(list.data(), kVoices, block.data(), std::min(kBlock, kFrames - done));
            // Adding one sample per block keeps the mixed output in use.
            check += block[0];
        }
        benchmark::DoNotOptimize(check);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MixVoices64)->Unit(benchmark::kMillisecond);

void BM_PlainMixLoop64(benchmark::State& state) {
    const BenchVoices& bench = Voices();
    std::vector<int16_t> block(2 * kBlock);
    int64_t check = 0;
    for (auto _ : state) {
        for (int32_t done = 0; done < kFrames; done += kBlock) {
            const int32_t frames = std::min(kBlock, kFrames - done);
            for (int32_t i = 0; i < frames; ++i) {
                float left = 0, right = 0;
                for (const SoundVoice& voice : bench.voices) {
                    // Frames are channels samples apart, so a mono voice steps by one sample and a
                    // stereo voice by two.
                    const int16_t* frame = voice.samples + static_cast<int64_t>(done + i) * voice.channels;
                    left += static_cast<float>(frame[0]) * voice.gainLeft;
                    // For mono, channels - 1 is 0, so the same sample feeds both sides; for
                    // stereo, it reads the right sample.
                    right += static_cast<float>(frame[voice.channels - 1]) * voice.gainRight;
                }
                // lrint rounds to the nearest integer, then the sum is clamped to the int16 range.
                block[2 * i] = static_cast<int16_t>(std::clamp(std::lrint(left), -32768L, 32767L));
                block[2 * i + 1] = static_cast<int16_t>(std::clamp(std::lrint(right), -32768L, 32767L));
            }
            check += block[0];
        }
        benchmark::DoNotOptimize(check);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainMixLoop64)->Unit(benchmark::kMillisecond);

}  // namespace
