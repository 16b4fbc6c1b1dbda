// Volume and pan as attenuations and gains, and the mixer's sums.
#include "runtime/sound/sound_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SoundMixer, VolumeIsAnAttenuationInHundredthsOfADecibel) {
    const struct {
        double volume;
        int32_t attenuation;
    } cases[] = {
        {1, 0}, {2, 0}, {0.5, -602}, {0.1, -2000}, {0.01, -4000}, {0.25, -1204},
        // Hundredths of a percent are dropped; under 1% is silence.
        {0.509, -602}, {0.0099, -10000}, {0, -10000}, {-1, -10000}, {kNaN, -10000},
    };
    for (const auto& c : cases) EXPECT_EQ(VolumeAttenuation(c.volume), c.attenuation) << c.volume;
}

TEST(SoundMixer, PanAttenuatesTheFarChannel) {
    EXPECT_EQ(PanValue(-1), -10000);
    EXPECT_EQ(PanValue(-3), -10000);
    EXPECT_EQ(PanValue(0.25), 2500);
    EXPECT_EQ(PanValue(kNaN), 0);
    const struct {
        int32_t attenuation, pan;
        double left, right;
    } cases[] = {
        {0, 0, 1, 1},
        {-602, 0, 0.50007, 0.50007},
        {0, -10000, 1, 0},      // full left: the right channel silent
        {0, 10000, 0, 1},
        {0, -2000, 1, 0.1},     // 20 dB off the right
        {-602, 4000, 0.0050007, 0.50007},
        {-9000, -2000, 0.000031623, 0},  // the right past -100 dB in all: silence
        {-10000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        float left = -1, right = -1;
        VoiceGains(c.attenuation, c.pan, left, right);
        EXPECT_NEAR(left, c.left, c.left * 1e-4 + 1e-9) << c.attenuation << " " << c.pan;
        EXPECT_NEAR(right, c.right, c.right * 1e-4 + 1e-9) << c.attenuation << " " << c.pan;
    }
}

TEST(SoundMixer, VoicesAddToTheStreamRoundedAndHeldToSixteenBits) {
    const std::vector<int16_t> mono = {20000, -20000, 1001, 3};
    const std::vector<int16_t> stereo = {30000, -30000, -30000, 2000, 7, -7, 5, 5, 9, 9};
    SoundVoice a{mono.data(), 1, 4, 0, true, false, 0.5f, 1.0f};
    SoundVoice b{stereo.data(), 2, 5, 0, true, false, 1.0f, 1.0f};
    SoundVoice quiet{mono.data(), 1, 4, 0, false, false, 1.0f, 1.0f};
    SoundVoice* voices[] = {&a, &quiet, &b};
    // The stream holds the music already: 100 on every sample.
    std::vector<int16_t> stream(12, 100);
    MixVoices(voices, 3, stream.data(), 6);
    const std::vector<int16_t> expected = {
        32767, -9900,    // 10000 + 30000 + 100 held; 20000 - 30000 + 100
        -32768, -17900,  // -10000 - 30000 + 100 held; -20000 + 2000 + 100
        608, 1094,       // 500.5 + 7 + 100: the sum is rounded once (to even on a tie)
        106, 108,        // 1.5 + 5 + 100
        109, 109,        // a has ended
        100, 100,        // so has b
    };
    EXPECT_EQ(stream, expected);
    // Both voices ran to their ends: stopped and rewound.
    EXPECT_FALSE(a.playing);
    EXPECT_EQ(a.position, 0);
    EXPECT_FALSE(b.playing);
    EXPECT_EQ(b.position, 0);
    EXPECT_EQ(quiet.position, 0);
}

TEST(SoundMixer, AVoiceGoesOnWhereTheLastBlockLeftIt) {
    std::vector<int16_t> samples(1000);
    for (int i = 0; i < 1000; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>(i + 1);
    SoundVoice voice{samples.data(), 1, 1000, 0, true, false, 1.0f, 1.0f};
    SoundVoice* voices[] = {&voice};
    std::vector<int16_t> played;
    // Blocks longer and shorter than the mixer's own chunks.
    for (const int frames : {300, 7, 512, 400}) {
        std::vector<int16_t> stream(static_cast<size_t>(2 * frames), 0);
        MixVoices(voices, 1, stream.data(), frames);
        for (int i = 0; i < frames; ++i) played.push_back(stream[static_cast<size_t>(2 * i)]);
    }
    for (int i = 0; i < 1219; ++i) {
        ASSERT_EQ(played[static_cast<size_t>(i)], i < 1000 ? i + 1 : 0) << i;
    }
    EXPECT_FALSE(voice.playing);
}

}  // namespace
