// The two sound examples, run as their users would: playsound's handles and
// what it played, musicplayer's display driven with real keys.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sound_fixture.h"
#include "support/child_program.h"
#include "support/run_command.h"
#include "support/x_client.h"

namespace {

// Runs the built example programs as shell commands on the disk audio driver, each writing its
// mixed stream to stream.raw in the temporary directory.
class SoundExamplesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        stream_ = Path("stream.raw").string();
        // Mesa's renderer threads are not the run-time's: without them a
        // thread checker watches the audio thread alone.
        setenv("LP_NUM_THREADS", "0", 1);
    }

    // Sets the disk audio settings in the environment before the command starts, so the example
    // inherits them. The example's stderr is dropped, so only its stdout is compared.
    CommandRun Run(const std::string& program, const std::string& arguments, int delayMs) {
        UseDiskAudio(stream_, delayMs);
        return RunCommand(std::string(MZ_EXAMPLE_DIR) + "/" + program + " " + arguments + " 2>/dev/null");
    }

    std::string stream_;
};

TEST_F(SoundExamplesTest, PlaysoundPrintsTheHandlesOfOverlappingPlays) {
    const std::string wav = Path("two.wav").string();
    // A two-second sound at 20 ms per block outlasts the plays. With four voices the fifth play
    // takes voice 0 (256) again; one voice refuses the second play with -1; two voices give the
    // third play voice 0 again.
    WriteBytes(wav, Wav16(std::vector<int16_t>(2 * 22050, 3000)));
    // About real time: the plays, a frame apart, overlap.
    const struct {
        std::string arguments;
        std::string handles;
    } cases[] = {
        {"--voices 4 --plays 5", "256\n257\n258\n259\n256\n"},
        {"--voices 1 --plays 2", "256\n-1\n"},
        {"--voices 2 --plays 3 --volume 0.5", "256\n257\n256\n"},
    };
    for (const auto& c : cases) {
        const CommandRun run = Run("playsound", wav + " " + c.arguments, 20);
        EXPECT_EQ(run.status, 0) << c.arguments;
        // Each handle is printed on its own line, and the program ends by printing exit.
        EXPECT_EQ(run.output, c.handles + "exit\n") << c.arguments;
    }
}

TEST_F(SoundExamplesTest, PlaysoundPlaysAtItsVolumeAndPan) {
    const std::vector<int16_t> samples = Ramp(4000);
    const std::string wav = Path("ramp.wav").string();
    WriteBytes(wav, Wav16(samples));
    // Volume 0.5 is -602 hundredths of a decibel, a gain of about 0.5, and pan -1 silences the
    // right channel.
    const CommandRun run = Run("playsound", wav + " --volume 0.5 --pan -1", 0);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "256\nexit\n");
    const double half = std::pow(10.0, -602 / 2000.0);
    const std::vector<int16_t> stream = ReadStream(stream_);
    EXPECT_EQ(FirstSound(stream, ExpectPlayed(stream, 0, samples, 1, half, 0, "playsound")), -1);
}

TEST_F(SoundExamplesTest, PlaysoundSaysWhatItCannotPlay) {
    const std::string text = Path("notes.txt").string();
    WriteBytes(text, Bytes{'h', 'i'});
    UseDiskAudio(stream_, 0);
    // A file that cannot be played makes playsound exit with 1 and print the runtime's error code.
    // A missing argument, or five voices, is refused with status 2.
    const CommandRun run = RunCommand(std::string(MZ_EXAMPLE_DIR) + "/playsound " + text + " --plays 2");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("playsound: " + text + " cannot be played (0003 no such file)"), std::string::npos)
        << run.output;
    EXPECT_EQ(RunCommand(std::string(MZ_EXAMPLE_DIR) + "/playsound").status, 2);
    EXPECT_EQ(RunCommand(std::string(MZ_EXAMPLE_DIR) + "/playsound " + text + " --voices 5").status, 2);
}

TEST_F(SoundExamplesTest, MusicplayerShowsPlayingAndPaused) {
    const std::string wav = Path("music.wav").string();
    WriteBytes(wav, Wav16(Ramp(22050 * 3)));
    UseDiskAudio(stream_, 20);
    const std::string output = Path("out.txt").string();
    // The child runs the example with --loop, its stdout going to out.txt; 127 is reached only if
    // execl fails.
    const pid_t child = StartChild(
        [wav] {
            const std::string program = std::string(MZ_EXAMPLE_DIR) + "/musicplayer";
            ::execl(program.c_str(), program.c_str(), wav.c_str(), "--loop", static_cast<char*>(nullptr));
            ::_exit(127);
        },
        output);
    const XWindowId window = WaitForXWindow("musicplayer: playing", 10000, true);
    ASSERT_NE(window, 0u) << ::testing::PrintToString(XWindowNames());
    FocusXWindow(window);
    // The example sees a press when a frame saw the key up before it: the
    // test waits a few frames after each change.
    const auto shows = [&](const std::string& caption, uint32_t colour) {
        // A state counts as shown once both the window caption and the pixel at (2, 2) have
        // changed to it.
        const bool shown =
            WaitUntil([&] { return XWindowName(window) == caption && XWindowPixel(window, 2, 2) == colour; }, 5000);
        // A condition that never holds makes this a plain 100 ms pause after each match.
        WaitUntil([] { return false; }, 100);
        return shown;
    };
    EXPECT_TRUE(shows("musicplayer: playing  volume 100%", 0x208020)) << XWindowName(window);
    // Linux input key codes are 8 less than X key codes, hence each + 8.
    PressXKey(KEY_SPACE + 8);
    EXPECT_TRUE(shows("musicplayer: paused  volume 100%", 0xE09000)) << XWindowName(window);
    PressXKey(KEY_SPACE + 8);
    EXPECT_TRUE(shows("musicplayer: playing  volume 100%", 0x208020)) << XWindowName(window);
    PressXKey(KEY_DOWN + 8);
    EXPECT_TRUE(shows("musicplayer: playing  volume 90%", 0x208020)) << XWindowName(window);
    PressXKey(KEY_S + 8);
    EXPECT_TRUE(shows("musicplayer: stopped  volume 90%", 0x606060)) << XWindowName(window);
    // Esc ends the program, which must exit with status 0.
    PressXKey(KEY_ESC + 8);
    EXPECT_EQ(WaitChild(child, 10000), 0);
    // stdout shows each state once, in the order it changed, followed by exit.
    EXPECT_EQ(ReadFile(output),
              "playing  volume 100%\npaused  volume 100%\nplaying  volume 100%\nplaying  volume 90%\n"
              "stopped  volume 90%\nexit\n");
    // The looped music reached the audio stream.
    EXPECT_GE(FirstSound(ReadStream(stream_)), 0);
}

}  // namespace
