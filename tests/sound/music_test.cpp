// Music through the real audio path: the formats the music library plays,
// the volume, the playing state, and what cannot be played.
#include "runtime/sound/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/values/last_error.h"
#include "sound_fixture.h"
#include "support/run_command.h"

namespace {

// Blocks of about real time (512 frames are 23 ms), so that music lasts
// long enough to be watched.
class MusicTest : public SoundDeviceTest {
protected:
    int DelayMs() const override { return 20; }

    // Builds a file with sox from no input at 22050 Hz, one channel and 16 bits, with the given
    // effects; a failed run is reported, not fatal, and the path is returned either way.
    std::string Sox(const std::string& name, const std::string& effects) {
        const std::string path = Path(name).string();
        const CommandRun run = RunCommand("sox -n -r 22050 -c 1 -b 16 '" + path + "' " + effects);
        EXPECT_EQ(run.status, 0) << run.output;
        return path;
    }
};

void Play(const std::string& name, double loop) { MusicPlay(name.c_str(), loop); }

// The longest stretch of sound and its largest sample.
void Measure(const std::vector<int16_t>& stream, int64_t& frames, int& peak) {
    // A negative start means the stream is silent; frames then counts 0 and the loop starts at
    // frame 0.
    const int64_t start = FirstSound(stream);
    int64_t last = start;
    peak = 0;
    for (int64_t frame = std::max<int64_t>(start, 0); 2 * frame + 1 < static_cast<int64_t>(stream.size()); ++frame) {
        // The stream holds two samples per frame; std::abs on an int16_t works on an int, so
        // -32768 gives 32768 without overflowing.
        const int value = std::max(std::abs(stream[2 * frame]), std::abs(stream[2 * frame + 1]));
        if (value > 0) last = frame;
        peak = std::max(peak, value);
    }
    // The length runs from the first to the last frame with sound, counting any silence in
    // between.
    frames = start < 0 ? 0 : last - start + 1;
}

TEST_F(MusicTest, TheUsualFormatsPlay) {
    const std::string wav = Sox("tone.wav", "synth 0.4 sine 440 vol 0.5");
    for (const std::string format : {"wav", "ogg", "flac"}) {
        // The runtime is shut down before each format, so each one's sound goes to its own stream
        // file.
        ShutdownRuntime();
        const std::string stream = Path(format + ".raw").string();
        UseDiskAudio(stream, DelayMs());
        ASSERT_TRUE(StartSound().device);
        const std::string file = Path("tone." + format).string();
        if (format != "wav") {
            // sox picks the output format from the file's extension.
            ASSERT_EQ(RunCommand("sox '" + wav + "' '" + file + "'").status, 0);
        }
        Play(file, 0);
        ASSERT_EQ(LastErrorCode(), 0) << format << "\n" << ReadLog();
        EXPECT_EQ(MusicIsPlaying(), 1) << format;
        EXPECT_TRUE(WaitFor([] { return MusicIsPlaying() == 0; })) << format;
        ShutdownRuntime();
        int64_t frames = 0;
        int peak = 0;
        Measure(ReadStream(stream), frames, peak);
        // 0.4 s of a sine at half the full scale.
        EXPECT_NEAR(static_cast<double>(frames), 0.4 * 22050, 0.4 * 22050 * 0.05) << format;
        EXPECT_NEAR(peak, 16384, 1000) << format;
    }
}

TEST_F(MusicTest, TheVolumeScalesTheMusic) {
    const std::string wav = Path("level.wav").string();
    // One second at 8000; at volume 0.5 each sample should come out as 4000.
    WriteBytes(wav, Wav16(std::vector<int16_t>(22050, 8000)));
    Play(wav, 0);
    MusicSetVolume(0.5);
    ASSERT_TRUE(WaitFor([] { return MusicIsPlaying() == 0; }));
    const std::vector<int16_t> stream = FinishStream();
    // A block or two may have been mixed before the volume changed.
    const auto half = std::count(stream.begin(), stream.end(), int16_t{4000});
    const auto full = std::count(stream.begin(), stream.end(), int16_t{8000});
    // Two channels of 22050 frames make 44100 samples at half level, less 4096 samples for blocks
    // mixed before the volume changed: at least 40004.
    EXPECT_GE(half, 2 * 22050 - 2 * 2 * 1024) << full;
    EXPECT_LE(*std::max_element(stream.begin(), stream.end()), 8000);
}

TEST_F(MusicTest, MusicPlaysUntilItsEndOrForeverWhenLooping) {
    const std::string wav = Path("short.wav").string();
    WriteBytes(wav, Wav16(std::vector<int16_t>(22050 / 2, 1234)));
    EXPECT_EQ(MusicIsPlaying(), 0);
    Play(wav, 0);
    EXPECT_EQ(MusicIsPlaying(), 1);
    MusicPause(1);
    // The paused music is half a second long, so 800 ms of pause would have outlasted it had the
    // pause not held it.
    SleepMs(800);
    EXPECT_EQ(MusicIsPlaying(), 1) << "paused before its end";
    MusicPause(0);
    EXPECT_TRUE(WaitFor([] { return MusicIsPlaying() == 0; }, 5000));
    // Looping music counts as playing between its restarts.
    Play(wav, 1);
    SleepMs(800);
    EXPECT_EQ(MusicIsPlaying(), 1);
    MusicStop();
    EXPECT_EQ(MusicIsPlaying(), 0);
    MusicPause(1);  // no music: nothing
    // With no music, Restart does nothing, and neither Pause nor Restart sets an error code.
    MusicRestart();
    EXPECT_EQ(MusicIsPlaying(), 0);
    EXPECT_EQ(LastErrorCode(), 0);
}

TEST_F(MusicTest, WhatCannotBePlayedGivesCode3AndTheReasonInTheLog) {
    const std::string junk = Path("junk.ogg").string();
    WriteBytes(junk, Bytes{'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'});
    Play(junk, 1);
    EXPECT_EQ(LastErrorCode(), 3);
    EXPECT_EQ(MusicIsPlaying(), 0);
    const std::string log = ReadLog();
    const std::string line = "Music cannot be played: " + junk + ": ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    // The newline must come after the prefix ends, so a reason follows it on the same line.
    EXPECT_GT(log.find('\n', at), at + line.size()) << "a reason follows: " << log;

    ClearLastError();
    // A missing file gives code 3 as well.
    Play(Path("missing.ogg").string(), 0);
    EXPECT_EQ(LastErrorCode(), 3);
    EXPECT_EQ(MusicIsPlaying(), 0);
}

TEST_F(MusicTest, MoviesAreNotPlayedHere) {
    const std::string movie = Path("intro.avi").string();
    WriteBytes(movie, Bytes{'R', 'I', 'F', 'F'});
    // MoviePlay answers 3 both for a file that exists and for one that is missing.
    EXPECT_EQ(MoviePlay(movie.c_str(), 0), 3);
    EXPECT_NE(ReadLog().find("Movie playback is not available on this platform: " + movie + "\n"), std::string::npos)
        << ReadLog();
    EXPECT_EQ(MoviePlay(Path("missing.avi").string().c_str(), 1), 3);
    // For a missing movie the log names no file, so the "not available" line appears only for a
    // file that exists.
    EXPECT_EQ(ReadLog().find("missing.avi"), std::string::npos) << "a missing file is only not found";
}

}  // namespace
