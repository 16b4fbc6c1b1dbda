// The keyboard and typed characters, driven through the X server with XTest
// and xdotool while a whole program runs in a forked child.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/host/frame_loop.h"
#include "runtime/input/keyboard.h"
#include "support/program_child.h"
#include "support/temp_dir.h"

namespace {

std::string gStopFile;
int32_t gFrameRate = 60;

void KeySettings(ProgramSettings& settings) {
    settings.windowWidth = 320;
    settings.windowHeight = 200;
    settings.framesPerSecond = gFrameRate;
    settings.programName = "Keys";
}

bool Stopped() { return std::filesystem::exists(gStopFile); }

// Prints the key numbers down whenever they change, one line per change.
void ReportKeys() {
    SetEscapeEndsProgram(0);
    std::string last = "?";
    for (int frame = 0; frame < 20000 && !Stopped(); ++frame) {
        PresentFrame();
        std::string down;
        for (int32_t code = 0; code < 256; ++code) {
            if (KeyDown(code) != 0) down += " " + std::to_string(code);
        }
        if (down != last) {
            std::printf("keys%s.\n", down.c_str());
            std::fflush(stdout);
            last = down;
        }
    }
}

// Waits until the typed characters are asked for, then prints them in hexadecimal.
void ReportTyped() {
    std::printf("ready\n");
    std::fflush(stdout);
    while (!Stopped()) PresentFrame();
    std::string typed;
    for (int32_t c = PopTypedCharacter(); c != 0; c = PopTypedCharacter()) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %02x", c);
        typed += hex;
    }
    std::printf("typed%s.\n", typed.c_str());
    std::fflush(stdout);
}

// Prints each typed character as it arrives, in hexadecimal.
void EchoTyped() {
    std::printf("ready\n");
    std::fflush(stdout);
    for (int frame = 0; frame < 20000 && !Stopped(); ++frame) {
        PresentFrame();
        for (int32_t c = PopTypedCharacter(); c != 0; c = PopTypedCharacter()) {
            std::printf("%02x ", c);
            std::fflush(stdout);
        }
    }
}

class KeyboardTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        gStopFile = Path("stop").string();
        gFrameRate = 60;
    }
    void TearDown() override {
        if (child_ > 0) WaitChild(child_, 0);
        TempDirTest::TearDown();
    }

    XWindowId Start(void (*mainProgram)()) {
        ProgramDefinition program;
        program.applySettings = KeySettings;
        program.mainProgram = mainProgram;
        child_ = StartProgramChild(program, dir_.string(), Out());
        const XWindowId window = WaitForXWindow("Keys", 10000);
        FocusXWindow(window);
        return window;
    }
    int Stop() {
        std::ofstream(Path("stop")) << "stop";
        const int status = WaitChild(child_, 20000);
        child_ = -1;
        return status;
    }
    std::string Out() const { return Path("out.txt").string(); }
    std::string LastLine() const {
        std::string text = ReadFile(Path("out.txt"));
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.find_last_of('\n') + 1);
    }
    bool WaitForLastLine(const std::string& line) {
        return WaitUntil([&] { return LastLine() == line; }, 5000);
    }

    pid_t child_ = -1;
};

// Every row of the key table, pressed at its physical position: exactly its
// number is down while it is held, and nothing once it is released.
TEST_F(KeyboardTest, EveryKeyOfTheTableIsDownUnderItsNumberAlone) {
    struct Row {
        int code;
        unsigned linuxKey;  // the X key code is this + 8
    };
    std::vector<Row> rows;
    for (int code = 1; code <= 83; ++code) rows.push_back({code, static_cast<unsigned>(code)});
    // Not in the rows: 179, the keypad comma of Brazilian and Japanese
    // keyboards, which the window system reports as the keypad's decimal key
    // (83) under a US key map.
    const Row extended[] = {
        {86, KEY_102ND},        {87, KEY_F11},           {88, KEY_F12},         {100, KEY_F13},
        {101, KEY_F14},         {102, KEY_F15},          {112, KEY_KATAKANAHIRAGANA}, {115, KEY_RO},
        {121, KEY_HENKAN},      {123, KEY_MUHENKAN},     {125, KEY_YEN},        {141, KEY_KPEQUAL},
        {144, KEY_PREVIOUSSONG}, {153, KEY_NEXTSONG},    {156, KEY_KPENTER},    {157, KEY_RIGHTCTRL},
        {160, KEY_MUTE},        {162, KEY_PLAYPAUSE},    {164, KEY_STOPCD},     {174, KEY_VOLUMEDOWN},
        {176, KEY_VOLUMEUP},    {181, KEY_KPSLASH},      {183, KEY_SYSRQ},
        {184, KEY_RIGHTALT},    {197, KEY_PAUSE},        {199, KEY_HOME},       {200, KEY_UP},
        {201, KEY_PAGEUP},      {203, KEY_LEFT},         {205, KEY_RIGHT},      {207, KEY_END},
        {208, KEY_DOWN},        {209, KEY_PAGEDOWN},     {210, KEY_INSERT},     {211, KEY_DELETE},
        {219, KEY_LEFTMETA},    {220, KEY_RIGHTMETA},    {221, KEY_COMPOSE},    {222, KEY_POWER},
        {223, KEY_SLEEP},
    };
    rows.insert(rows.end(), std::begin(extended), std::end(extended));

    Start(ReportKeys);
    ASSERT_TRUE(WaitForLastLine("keys.")) << LastLine();
    for (const Row& row : rows) {
        XKeyDown(row.linuxKey + 8);
        EXPECT_TRUE(WaitForLastLine("keys " + std::to_string(row.code) + ".")) << "key " << row.code << ": " << LastLine();
        XKeyUp(row.linuxKey + 8);
        EXPECT_TRUE(WaitForLastLine("keys.")) << "key " << row.code << " released: " << LastLine();
    }
    for (unsigned lock : {KEY_CAPSLOCK, KEY_NUMLOCK, KEY_SCROLLLOCK}) PressXKey(lock + 8);  // back off
    EXPECT_EQ(Stop(), 0);
}

// Positions decide, not layouts: on a German keyboard the key labelled Z
// (where US keyboards have Y) is key 21, and it types 'z'.
TEST_F(KeyboardTest, GermanLayoutKeepsKeyNumbersAndTypesItsOwnLetters) {
    ASSERT_EQ(std::system("setxkbmap de"), 0);
    Start(ReportKeys);
    ASSERT_TRUE(WaitForLastLine("keys."));
    PressXKey(KEY_Y + 8);
    EXPECT_TRUE(WaitForOutput(Out(), "keys 21.\n", 5000)) << ReadFile(Path("out.txt"));
    EXPECT_EQ(Stop(), 0);

    SetUp();
    Start(ReportTyped);
    ASSERT_TRUE(WaitForOutput(Out(), "ready\n", 10000));
    PressXKey(KEY_Y + 8);
    PressXKey(KEY_Z + 8);
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(Stop(), 0);
    EXPECT_NE(ReadFile(Path("out.txt")).find("typed 7a 79.\n"), std::string::npos) << ReadFile(Path("out.txt"));
    std::system("setxkbmap us");
}

// A press much shorter than a frame is seen by the next frame's poll.
TEST_F(KeyboardTest, APressShorterThanAFrameIsNotLost) {
    gFrameRate = 4;  // 250 ms frames
    Start(ReportKeys);
    ASSERT_TRUE(WaitForLastLine("keys."));
    PressXKey(KEY_A + 8, 5);
    EXPECT_TRUE(WaitForOutput(Out(), "keys 30.\n", 5000)) << ReadFile(Path("out.txt"));
    EXPECT_TRUE(WaitForLastLine("keys."));
    EXPECT_EQ(Stop(), 0);
}

// A program's own "wait until released" loop, that never presents a frame,
// ends when the focus goes while the key is still held.
TEST_F(KeyboardTest, KeysHeldAsTheFocusGoesAreReleased) {
    Start([] {
        while (KeyDown(30) == 0) PresentFrame();
        std::printf("held\n");
        std::fflush(stdout);
        while (KeyDown(30) != 0) {
        }
        std::printf("released\n");
        std::fflush(stdout);
    });
    XKeyDown(KEY_A + 8);
    ASSERT_TRUE(WaitForOutput(Out(), "held\n", 5000));
    const pid_t other = StartChild([] { ::execlp("xlogo", "xlogo", static_cast<char*>(nullptr)); }, "/dev/null");
    FocusXWindow(WaitForXWindow("xlogo", 10000));
    EXPECT_TRUE(WaitForOutput(Out(), "released\n", 5000));
    XKeyUp(KEY_A + 8);
    ::kill(other, SIGTERM);
    WaitChild(other, 5000);
    EXPECT_EQ(WaitChild(child_, 10000), 0);
    child_ = -1;
}

TEST_F(KeyboardTest, TypedCharactersKeepTheFirstSixteen) {
    Start(ReportTyped);
    ASSERT_TRUE(WaitForOutput(Out(), "ready\n", 10000));
    ASSERT_EQ(std::system("xdotool type --delay 40 abcdefghijklmnopqrst"), 0);
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(Stop(), 0);
    EXPECT_NE(ReadFile(Path("out.txt")).find("typed 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70.\n"),
              std::string::npos)
        << ReadFile(Path("out.txt"));
}

// Return becomes 10, Tab and Backspace come from their keys, Latin-1 letters
// survive (on a French keyboard the key of 2 types 'é'), and control
// characters typed with Ctrl are dropped.
TEST_F(KeyboardTest, TypedCharactersFollowTheQueueRules) {
    ASSERT_EQ(std::system("setxkbmap fr"), 0);
    Start(EchoTyped);
    ASSERT_TRUE(WaitForOutput(Out(), "ready\n", 10000));
    ASSERT_EQ(std::system("xdotool key --delay 60 Return Tab BackSpace ctrl+a KP_Enter"), 0);
    PressXKey(KEY_2 + 8);
    EXPECT_TRUE(WaitForOutput(Out(), "ready\n0a 09 08 0a e9 ", 5000)) << ReadFile(Path("out.txt"));
    EXPECT_EQ(Stop(), 0);
    std::system("setxkbmap us");
}

}  // namespace
