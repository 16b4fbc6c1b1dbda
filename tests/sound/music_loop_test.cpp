// Looping music in whole programs: the frame loop, the idle step, the pause
// loop and the wait for a key start it again every max(length, 500) ms of
// program time, and a music pause moves the next start on. The disk driver
// runs faster than real time, so each start shows in the stream as a tone
// after a long silence.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/host/frame_loop.h"
#include "runtime/host/program_start.h"
#include "runtime/host/program_timer.h"
#include "runtime/sound/music.h"
#include "sound_fixture.h"
#include "support/program_child.h"

namespace {

// 512-frame blocks (23 ms) every 10 ms.
constexpr int kDelayMs = 10;
// A start follows at least this much silence (100 ms of the stream).
constexpr int64_t kQuietFrames = 2205;

std::string gDirectory;
double gRunMs = 0;

void Settings(ProgramSettings& settings) {
    settings.windowWidth = 200;
    settings.windowHeight = 60;
    settings.framesPerSecond = 60;
    settings.programName = "Music";
}

void Say(const char* text) {
    std::puts(text);
    std::fflush(stdout);
}

bool Asked(const char* name) { return std::filesystem::exists(gDirectory + "/" + name); }

// Starts the looping music; the program time it started at.
double StartMusic() {
    // The program runs in its executable's folder: the name is whole.
    MusicPlay((gDirectory + "/tone.wav").c_str(), 1);
    Say(LastErrorCode() == 0 ? "playing" : "failed");
    return ProgramTime();
}

void RunFrames(double start, double untilMs) {
    while (ProgramTime() - start < untilMs) PresentFrame();
}

void ByFrames() { RunFrames(StartMusic(), gRunMs); }

void ByIdleSteps() {
    const double start = StartMusic();
    while (ProgramTime() - start < gRunMs) IdleStep();
}

void PausedAWhile() {
    const double start = StartMusic();
    RunFrames(start, 200);
    MusicPause(1);
    RunFrames(start, 1200);
    MusicPause(0);
    RunFrames(start, gRunMs);
}

void UntilAsked() {
    StartMusic();
    while (!Asked("stop")) PresentFrame();
}

void UntilAKey() {
    StartMusic();
    WaitForKey();
    Say("key");
}

class MusicLoopTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        gDirectory = dir_.string();
        UseDiskAudio(Path("stream.raw").string(), kDelayMs);
        // Mesa's renderer threads are not the run-time's: without them a
        // thread checker watches the audio thread alone.
        setenv("LP_NUM_THREADS", "0", 1);
    }

    void TearDown() override {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            WaitChild(child_, 5000);
        }
        if (logo_ > 0) {
            ::kill(logo_, SIGTERM);
            WaitChild(logo_, 5000);
        }
        TempDirTest::TearDown();
    }

    // The music: a 100 ms tone, then silence up to lengthMs.
    void WriteMusic(int lengthMs) {
        std::vector<int16_t> samples(static_cast<size_t>(22050 * lengthMs / 1000), 0);
        std::fill(samples.begin(), samples.begin() + 2205, int16_t{8000});
        WriteBytes(Path("tone.wav").string(), Wav16(samples));
    }

    XWindowId Start(void (*mainProgram)()) {
        ProgramDefinition program;
        program.applySettings = Settings;
        program.mainProgram = mainProgram;
        child_ = StartProgramChild(program, dir_.string(), Path("out.txt").string());
        const XWindowId window = WaitForXWindow("Music", 10000);
        FocusXWindow(window);
        EXPECT_TRUE(WaitForOutput(Path("out.txt").string(), "playing\n", 5000)) << ReadFile(Path("out.txt"));
        return window;
    }

    int Finish() {
        const int status = WaitChild(child_, 20000);
        child_ = -1;
        return status;
    }

    std::vector<int64_t> Starts() { return Onsets(ReadStream(Path("stream.raw").string()), kQuietFrames); }

    pid_t child_ = -1;
    pid_t logo_ = -1;
};

TEST_F(MusicLoopTest, MusicStartsAgainEveryLengthButNotMoreOftenThanEvery500Ms) {
    const struct {
        int lengthMs;
        void (*program)();
        double runMs;
        size_t starts;
    } cases[] = {
        {100, ByFrames, 1750, 4},     // at 0, 500, 1000 and 1500 ms
        {700, ByFrames, 1750, 3},     // at 0, 700 and 1400 ms
        {100, ByIdleSteps, 1750, 4},  // the idle step keeps it going as well
        {100, PausedAWhile, 2250, 3}, // 1000 ms paused: at 0, 1500 and 2000 ms
    };
    for (const auto& c : cases) {
        WriteMusic(c.lengthMs);
        gRunMs = c.runMs;
        std::filesystem::remove(Path("stream.raw"));
        Start(c.program);
        EXPECT_EQ(Finish(), 0);
        EXPECT_EQ(Starts().size(), c.starts) << c.lengthMs << " ms, run " << c.runMs << " ms";
    }
    // The device opened at the start and the program ended in order.
    const std::string log = ReadLog();
    EXPECT_EQ(log.find("No sound device"), std::string::npos) << log;
    EXPECT_NE(log.find("Init Finalized\n"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 17), "tsm is shut down\n") << log;
}

TEST_F(MusicLoopTest, ThePauseLoopKeepsTheMusicGoing) {
    WriteMusic(100);
    const XWindowId window = Start(UntilAsked);
    logo_ = StartChild([] { ::execlp("xlogo", "xlogo", static_cast<char*>(nullptr)); }, "/dev/null");
    FocusXWindow(WaitForXWindow("xlogo", 10000));
    ASSERT_TRUE(WaitForOutput(Path("out.txt").string(), "pause loop in showscreen/hibernate\n", 5000));
    WaitUntil([] { return false; }, 1600);
    std::ofstream(Path("stop")) << "stop";
    FocusXWindow(window);
    EXPECT_EQ(Finish(), 0);
    // Started at least twice more while the program was held.
    EXPECT_GE(Starts().size(), 3u) << ReadFile(Path("out.txt"));
}

TEST_F(MusicLoopTest, WaitingForAKeyKeepsTheMusicGoing) {
    WriteMusic(100);
    Start(UntilAKey);
    WaitUntil([] { return false; }, 1700);
    PressXKey(KEY_SPACE + 8);
    ASSERT_TRUE(WaitForOutput(Path("out.txt").string(), "key\n", 5000));
    EXPECT_EQ(Finish(), 0);
    const size_t starts = Starts().size();
    EXPECT_GE(starts, 3u);
    EXPECT_LE(starts, 5u);
}

}  // namespace
