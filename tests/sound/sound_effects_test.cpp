// Sound effects through the real audio path: SDL's disk driver writes the
// mixed stream to a file, which is compared with the samples played.
#include "runtime/sound/sound_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/files/data_pack.h"
#include "runtime/platform/audio_system.h"
#include "runtime/values/last_error.h"
#include "sound_fixture.h"
#include "tools/mzpack/pack_writer.h"

namespace {

// Stands for a volume or pan that is not a number: as the cases below show, a NaN volume is
// silence and a NaN pan is the centre.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Handles are slot × 256 + voice: slot 1 gives 256, and slot 7's voices give 1792 to 1795. So 4096
// slots of 256 voices make this, 1048576, the first value past the last handle.
constexpr int32_t kHandleLimit = 4096 * 256;

using SoundEffectsTest = SoundDeviceTest;

// Passes the name as a C string and the slot and voice count as doubles, the way the runtime takes
// them. Success or failure is read only through LastErrorCode.
void LoadSound(const std::string& name, double slot, double voices) { SoundLoad(name.c_str(), slot, voices); }

// Plays the slot and waits until the voice is quiet again, and a little more.
int32_t PlayThrough(int32_t slot, double pan, double volume) {
    // Each play waits for its voice to end, so voice 0 of the slot is free every time and the
    // handle is the slot's first.
    const int32_t handle = SoundPlay(slot, pan, volume);
    EXPECT_GE(handle, 0);
    EXPECT_TRUE(WaitFor([&] { return SoundIsPlaying(handle) == 0; }));
    SleepMs(5);  // some silence in the stream before the next play
    return handle;
}

// Turns an attenuation in hundredths of a decibel into a linear gain, 10^(h/2000). For example,
// -602 gives about 0.5 and -2000 gives 0.1, while -10000 and below give 0.
double Gain(int32_t hundredths) { return hundredths <= -10000 ? 0 : std::pow(10.0, hundredths / 2000.0); }

// One play's volume and pan, with the gain the stream must show on each channel.
struct GainCase {
    double volume, pan;
    double left, right;  // the expected gains
};

// Pan lowers the far channel by |pan| × 10000 hundredths: pan -0.3 takes 3000 off the right, and
// pan 0.1 takes 1000 off the left. Volume 0.8 is log10(0.8) × 2000 = -193.8, kept as -193, and pan
// -5 is held at full left.
const GainCase kGainCases[] = {
    {1, 0, 1, 1},
    {0.5, 0, Gain(-602), Gain(-602)},  // -6.02 dB
    {1, -1, 1, 0},                     // full left: the right channel silent
    {1, 1, 0, 1},
    {0.5, -0.3, Gain(-602), Gain(-602 - 3000)},
    {0.8, 0.1, Gain(-193 - 1000), Gain(-193)},
    {0.123, -0.05, Gain(-1841), Gain(-1841 - 500)},  // 12%: log10(0.12) x 2000
    {7, kNaN, 1, 1},                                 // volume held to 1; no pan
    {1, -5, 1, 0},
};

// Every case plays first on a mono slot, then on a two-voice stereo slot at the top slot number.
// The stream is then checked play by play in that same order.
TEST_F(SoundEffectsTest, SoundsPlayAtTheGainsOfTheirVolumeAndPan) {
    const std::vector<int16_t> mono = Ramp(3000);
    const std::vector<int16_t> stereo = Ramp(4000, 211);
    LoadSound(WriteWav("mono.wav", Wav16(mono)), 1, 1);
    ASSERT_EQ(LastErrorCode(), 0);
    LoadSound(WriteWav("stereo.wav", Wav16(stereo, 2)), 4095, 2);
    ASSERT_EQ(LastErrorCode(), 0);
    // The handles stay 256 and 4095 × 256 because each play ends before the next one starts.
    for (const GainCase& c : kGainCases) EXPECT_EQ(PlayThrough(1, c.pan, c.volume), 256);
    for (const GainCase& c : kGainCases) EXPECT_EQ(PlayThrough(4095, c.pan, c.volume), 4095 * 256);
    const std::vector<int16_t> stream = FinishStream();
    // Each ExpectPlayed returns the frame after the sound it found, so the next search starts
    // there and the plays are matched in the order they were made.
    int64_t from = 0;
    for (const std::vector<int16_t>* samples : std::vector<const std::vector<int16_t>*>{&mono, &stereo}) {
        const int channels = samples == &mono ? 1 : 2;
        for (const GainCase& c : kGainCases) {
            const std::string what = std::to_string(channels) + " channels, volume " + std::to_string(c.volume) +
                                     ", pan " + std::to_string(c.pan);
            from = ExpectPlayed(stream, from, *samples, channels, c.left, c.right, what);
        }
    }
    // Nothing may sound after the last stereo play.
    EXPECT_EQ(FirstSound(stream, from), -1);
}

TEST_F(SoundEffectsTest, VolumeZeroIsSilent) {
    LoadSound(WriteWav("ramp.wav", Wav16(Ramp(2000))), 3, 1);
    // Volumes under 1%, negative volumes and NaN still return a handle, but they add nothing to
    // the stream.
    for (const double volume : {0.0, 0.009, -1.0, kNaN}) EXPECT_EQ(PlayThrough(3, 0, volume), 3 * 256);
    EXPECT_EQ(FirstSound(FinishStream()), -1);
}

// Two voices of one slot playing the same constant sample add up, and sums past 16 bits are held.
// 20000 + 20000 = 40000 becomes 32767; -16384 × 2 = -32768 fits exactly; 16384 × 2 = 32768 is held
// to 32767.
TEST_F(SoundEffectsTest, OverlappingVoicesSumAndSaturate) {
    const struct {
        int16_t value;
        int16_t sum;
    } cases[] = {{10000, 20000}, {20000, 32767}, {-20000, -32768}, {-16384, -32768}, {16384, 32767}};
    int32_t slot = 10;
    for (const auto& c : cases) {
        // Each case gets its own two-voice slot, counting up from 10, so its handles are slot ×
        // 256 and slot × 256 + 1.
        LoadSound(WriteWav("dc" + std::to_string(slot) + ".wav", Wav16(std::vector<int16_t>(1500, c.value))), slot, 2);
        ASSERT_EQ(LastErrorCode(), 0);
        // Under the audio lock both voices start at the same frame.
        PlatformLockAudio();
        EXPECT_EQ(SoundPlay(slot, 0, 1), slot * 256);
        EXPECT_EQ(SoundPlay(slot, 0, 1), slot * 256 + 1);
        PlatformUnlockAudio();
        // Waits until both voices are quiet, so each case's sound is separate from the next in the
        // stream.
        EXPECT_TRUE(WaitFor([&] { return SoundIsPlaying(slot * 256) + SoundIsPlaying(slot * 256 + 1) == 0; }));
        SleepMs(5);
        ++slot;
    }
    const std::vector<int16_t> stream = FinishStream();
    int64_t from = 0;
    for (const auto& c : cases) {
        // All 1500 frames must show the held sum on both channels.
        from = ExpectPlayed(stream, from, std::vector<int16_t>(1500, c.sum), 1, 1, 1, std::to_string(c.value));
    }
}

TEST_F(SoundEffectsTest, FourVoicesOverlapAndAFifthPlayRestartsTheOldest) {
    // The sound lasts 22050 × 4 frames, so while the audio is locked none of the four voices can
    // end.
    LoadSound(WriteWav("long.wav", Wav16(std::vector<int16_t>(22050 * 4, 1000))), 7, 4);
    ASSERT_EQ(LastErrorCode(), 0);
    PlatformLockAudio();  // nothing ends meanwhile
    std::vector<int32_t> handles;
    for (int play = 0; play < 7; ++play) handles.push_back(SoundPlay(7, 0, 1));
    // Plays five to seven restart voices 0, 1 and 2 in turn, the voices that started longest ago.
    EXPECT_EQ(handles, (std::vector<int32_t>{1792, 1793, 1794, 1795, 1792, 1793, 1794}));
    for (int voice = 0; voice < 4; ++voice) EXPECT_EQ(SoundIsPlaying(1792 + voice), 1) << voice;
    // A voice number the slot does not have is not playing.
    EXPECT_EQ(SoundIsPlaying(1792 + 4), 0);
    EXPECT_EQ(SoundIsPlaying(1792 + 255), 0);
    // Stopping one handle stops only that voice; voice 2 goes on.
    SoundStop(1793);
    EXPECT_EQ(SoundIsPlaying(1793), 0);
    EXPECT_EQ(SoundIsPlaying(1794), 1);
    PlatformUnlockAudio();
    // The voice played last is taken again once it is quiet.
    SoundStop(1792 + 9);  // every voice of the slot
    for (int voice = 0; voice < 4; ++voice) EXPECT_EQ(SoundIsPlaying(1792 + voice), 0) << voice;
    EXPECT_EQ(SoundPlay(7, 0, 1), 1794);
    EXPECT_EQ(SoundPlay(7, 0, 1), 1795);
    // Stops the two voices just started.
    SoundStopAll();
    EXPECT_EQ(SoundIsPlaying(1794) + SoundIsPlaying(1795), 0);
    EXPECT_EQ(LastErrorCode(), 0);
}

// A one-voice slot whose voice is still sounding refuses a play with -1 rather than restarting it.
TEST_F(SoundEffectsTest, AOneVoiceSoundStillPlayingIsNotRestarted) {
    const std::vector<int16_t> samples = Ramp(5000);
    LoadSound(WriteWav("one.wav", Wav16(samples)), 0, 1);
    PlatformLockAudio();
    EXPECT_EQ(SoundPlay(0, 0, 1), 0);  // 0 is a handle
    EXPECT_EQ(SoundPlay(0, 0, 0.5), -1);
    PlatformUnlockAudio();
    EXPECT_EQ(SoundPlay(0, 0, 0.5), -1) << "no time to end";
    EXPECT_TRUE(WaitFor([] { return SoundIsPlaying(0) == 0; }));
    SleepMs(5);
    EXPECT_EQ(PlayThrough(0, 0, 1), 0);
    // The refused plays added nothing: the stream must hold exactly two full plays at volume 1,
    // then silence.
    const std::vector<int16_t> stream = FinishStream();
    // Twice at full volume, each once through.
    const int64_t after = ExpectPlayed(stream, 0, samples, 1, 1, 1, "first");
    EXPECT_EQ(FirstSound(stream, ExpectPlayed(stream, after, samples, 1, 1, 1, "second")), -1);
}

TEST_F(SoundEffectsTest, ASoundAtAnotherRateOrSizeIsConvertedOnce) {
    // 8-bit stereo at 11,025 Hz: twice the frames at the device's rate.
    Bytes data;
    std::vector<int16_t> converted;
    for (int i = 0; i < 800; ++i) {
        // Each source frame is two unsigned 8-bit samples, and the values alternate so that every
        // frame differs from the next.
        data.push_back(static_cast<uint8_t>(i % 2 == 0 ? 200 : 40));
        data.push_back(static_cast<uint8_t>(i % 2 == 0 ? 60 : 250));
    }
    const Bytes file = RiffWave({Chunk("fmt ", FormatBody(2, 11025, 8)), Chunk("data", data)});
    LoadSound(WriteWav("low.wav", file), 5, 1);
    ASSERT_EQ(LastErrorCode(), 0);
    for (int i = 0; i < 800; ++i) {
        // 8-bit samples become 16-bit by (x - 128) × 256, so 200 gives 18432 and 40 gives -22528.
        // Each frame is followed by the mean of it and the next, so between those two left samples
        // comes (18432 - 22528) / 2 = -2048. The last frame is followed by itself.
        const int l = (data[2 * i] - 128) * 256, r = (data[2 * i + 1] - 128) * 256;
        const int nl = i + 1 < 800 ? (data[2 * i + 2] - 128) * 256 : l;
        const int nr = i + 1 < 800 ? (data[2 * i + 3] - 128) * 256 : r;
        converted.insert(converted.end(), {static_cast<int16_t>(l), static_cast<int16_t>(r),
                                           static_cast<int16_t>((l + nl) / 2), static_cast<int16_t>((r + nr) / 2)});
    }
    PlayThrough(5, 0, 1);
    ExpectPlayed(FinishStream(), 0, converted, 2, 1, 1, "11025 Hz");
}

TEST_F(SoundEffectsTest, SoundsAreFoundInTheDataPack) {
    const std::vector<int16_t> samples = Ramp(1000, 1013);
    std::string error;
    const std::string pack = Path("game.pak").string();
    // The pack is appended after one unrelated byte. The sound is then loaded by its name inside
    // the pack, not by a path.
    WriteBytes(pack, Bytes{'x'});
    ASSERT_TRUE(AppendPack(pack, {{"beep.wav", Wav16(samples)}}, error)) << error;
    SetDataPack(pack.c_str(), pack.c_str());
    LoadSound("beep.wav", 100, 1);
    ASSERT_EQ(LastErrorCode(), 0);
    PlayThrough(100, 0, 1);
    ExpectPlayed(FinishStream(), 0, samples, 1, 1, 1, "packed");
}

// Slots run 0 to 4095 and handles 0 to kHandleLimit - 1. Values outside these ranges, however
// large, are refused with error 7.
TEST_F(SoundEffectsTest, BadSlotsAndHandlesAreRefusedWithCode7) {
    LoadSound(WriteWav("s.wav", Wav16(Ramp(100))), 0, 1);
    for (const double slot : {-1.0, 4096.0, 1e12, -1e12}) {
        ClearLastError();
        LoadSound(Path("s.wav").string(), slot, 1);
        EXPECT_EQ(LastErrorCode(), 7) << slot;
        ClearLastError();
        EXPECT_EQ(SoundPlay(slot, 0, 1), -1) << slot;
        EXPECT_EQ(LastErrorCode(), 7) << slot;
    }
    for (const double handle : {-1.0, double{kHandleLimit}, 1e15}) {
        ClearLastError();
        EXPECT_EQ(SoundIsPlaying(handle), 0) << handle;
        EXPECT_EQ(LastErrorCode(), 7) << handle;
    }
    ClearLastError();
    SoundStop(-1);  // nothing, no error
    SoundStop(-1e15);
    EXPECT_EQ(LastErrorCode(), 0);
    // A handle past the last one is an error for SoundStop, unlike a negative one.
    SoundStop(kHandleLimit);
    EXPECT_EQ(LastErrorCode(), 7);
    // The last slot and handle are fine.
    ClearLastError();
    // 4095.9 is taken as slot 4095, and nine voices are accepted.
    LoadSound(Path("s.wav").string(), 4095.9, 9);
    EXPECT_EQ(LastErrorCode(), 0);
    EXPECT_EQ(SoundPlay(4095, 0, 1), kHandleLimit - 256);
    // Voice 255 of the last slot is a valid handle even though the slot has nine voices; it is
    // simply not playing.
    SoundStop(kHandleLimit - 1);
    EXPECT_EQ(SoundIsPlaying(kHandleLimit - 1), 0);
    EXPECT_EQ(LastErrorCode(), 0);
}

// A load that fails empties the slot it names even when a sound was there, so the slot becomes
// free again and plays on it are refused.
TEST_F(SoundEffectsTest, AFailedLoadLeavesTheSlotEmptyWithCode3) {
    const std::string good = WriteWav("good.wav", Wav16(Ramp(100)));
    const std::string text = WriteWav("text.wav", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
    const std::string eightChannels =
        WriteWav("eight.wav", RiffWave({Chunk("fmt ", FormatBody(8, 22050, 16)), Chunk("data", Bytes(64, 1))}));
    // FindFreeSoundSlot gives the highest free slot, so loading 4095 moves it to 4094.
    EXPECT_EQ(FindFreeSoundSlot(), 4095);
    // The bad inputs are a path that does not exist, a text file, an eight-channel WAV and an
    // empty name. Each one gives error 3.
    for (const std::string& bad : {Path("missing.wav").string(), text, eightChannels, std::string()}) {
        LoadSound(good, 4095, 1);
        ASSERT_EQ(LastErrorCode(), 0);
        EXPECT_EQ(FindFreeSoundSlot(), 4094);
        LoadSound(bad, 4095, 1);
        EXPECT_EQ(LastErrorCode(), 3) << bad;
        EXPECT_EQ(SoundPlay(4095, 0, 1), -1) << bad;
        EXPECT_EQ(FindFreeSoundSlot(), 4095) << bad;
        // By now the code reads 0 again: the refused play on the emptied slot and the slot search
        // left no error.
        EXPECT_EQ(LastErrorCode(), 0);
    }
}

TEST_F(SoundEffectsTest, FindFreeSoundSlotSearchesDownwards) {
    const std::string good = WriteWav("good.wav", Wav16(Ramp(10)));
    EXPECT_EQ(FindFreeSoundSlot(), 4095);
    // With 4095 down to 4090 and 4088 loaded, 4089 is the highest free slot. With all 4096 loaded,
    // the search gives -1 and error 7.
    for (int32_t slot = 4095; slot >= 4090; --slot) LoadSound(good, slot, 1);
    LoadSound(good, 4088, 1);
    EXPECT_EQ(FindFreeSoundSlot(), 4089);
    for (int32_t slot = 0; slot < 4096; ++slot) LoadSound(good, slot, 1);
    EXPECT_EQ(FindFreeSoundSlot(), -1);
    EXPECT_EQ(LastErrorCode(), 7);
}

// Started without a device: every command fails quietly with its failure value.
using SoundWithoutDeviceTest = TempDirTest;

TEST_F(SoundWithoutDeviceTest, EveryCommandFailsQuietly) {
    // An unknown SDL driver name keeps the device from opening. StartSound reports this as exactly
    // one line on stderr.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(StartSound().device);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("No sound device: ", 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    const std::string wav = Path("quiet.wav").string();
    WriteBytes(wav, Wav16(Ramp(10)));
    LoadSound(wav, 1, 1);
    // Without a device, a load gives error 3, and the slot search gives -1 with error 7.
    EXPECT_EQ(LastErrorCode(), 3);
    EXPECT_EQ(SoundPlay(1, 0, 1), -1);
    EXPECT_EQ(SoundIsPlaying(256), 0);
    SoundStop(256);
    SoundStopAll();
    EXPECT_EQ(FindFreeSoundSlot(), -1);
    EXPECT_EQ(LastErrorCode(), 7);
    ShutdownRuntime();
    // After shutdown no sound system remains.
    EXPECT_EQ(Sound(), nullptr);
}

}  // namespace
