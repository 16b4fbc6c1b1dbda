// The converter's form as its users meet it: the real executable, copied into
// a folder of the test's own with the sample model and started from another
// folder, driven with real key events through the X server. Screens are
// compared with images drawn from the font file's own pixels at the form's
// positions.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/form_screens.h"
#include "gfx2d/image_fixture.h"
#include "support/child_program.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/x_client.h"

namespace {

constexpr int kWidth = 640, kHeight = 120;

// The X key code of a key the form reads.
unsigned KeyCode(char c) {
    static const unsigned kDigits[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
    static const unsigned kLetters[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                          KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                          KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    if (std::isdigit(static_cast<unsigned char>(c))) return kDigits[c - '0'] + 8;
    return kLetters[c - 'a'] + 8;
}

void Press(unsigned linuxKey) {
    PressXKey(linuxKey + 8);
    usleep(40000);
}

// The picture a list of texts makes in the font: black, with each
// character's cell of the font image drawn where its non-black pixels are.
class FontPicture {
public:
    explicit FontPicture(const std::string& fontFile) : font_(MagickPixels(fontFile)) {}

    std::vector<uint32_t> Draw(const FormTexts& texts) const {
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
        for (const FormText& text : texts) {
            int pen = text.x;
            for (int32_t i = 0; i < text.text.length; ++i) {
                const int c = static_cast<unsigned char>(text.text.text[i]) % 128;
                if (c == 0) break;
                for (int y = 0; y < 13; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        const uint8_t* p = &font_[static_cast<size_t>(((c / 16) * 13 + y) * 128 + (c % 16) * 8 + x) * 4];
                        const int sx = pen + x, sy = text.y + y;
                        if ((p[0] | p[1] | p[2]) == 0 || sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight) continue;
                        pixels[static_cast<size_t>(sy) * kWidth + sx] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
                    }
                }
                pen += 8;
            }
        }
        return pixels;
    }

private:
    Bytes font_;
};

class FormTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        program_ = dir_ / "converter";
        std::filesystem::create_directories(program_);
        std::filesystem::copy_file(MZAEXPORT_PATH, program_ / "mzaexport");
        std::filesystem::copy_file(MZ_SAMPLE_MODEL, program_ / "flag.mzw");
        std::filesystem::create_directories(dir_ / "elsewhere");
    }
    void TearDown() override {
        if (child_ > 0) WaitChild(child_, 0);
        if (logo_ > 0) {
            ::kill(logo_, SIGTERM);
            WaitChild(logo_, 5000);
        }
        TempDirTest::TearDown();
    }

    // Starts the form from another folder and waits for its window; with a
    // file size limit (in bytes) when asked.
    void Start(long fileSizeLimit = -1) {
        const std::string executable = (program_ / "mzaexport").string();
        const std::string from = (dir_ / "elsewhere").string();
        child_ = StartChild(
            [executable, from, fileSizeLimit] {
                if (::chdir(from.c_str()) != 0) ::_exit(97);
                if (fileSizeLimit >= 0) {
                    const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
                }
                ::execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            },
            Path("out.txt").string());
        window_ = WaitForXWindow("MZAexport", 10000);
        ASSERT_NE(window_, 0u);
        FocusXWindow(window_);
    }
    int Finish() {
        const int status = WaitChild(child_, 20000);
        child_ = -1;
        return status;
    }

    void Type(const std::string& text) {
        for (char c : text) Press(KeyCode(c) - 8);
    }
    // Enter on the selected row, the text typed, Enter again.
    void EnterRow(const std::string& text) {
        Press(KEY_ENTER);
        Type(text);
        Press(KEY_ENTER);
    }
    void Down(int rows = 1) {
        for (int i = 0; i < rows; ++i) Press(KEY_DOWN);
    }

    // Waits until the window shows exactly the picture of the texts.
    bool Shows(const FormTexts& texts, int timeoutMs = 5000) {
        const std::vector<uint32_t> expected = picture_.Draw(texts);
        int width = 0, height = 0;
        std::vector<uint32_t> shown;
        const bool seen = WaitUntil(
            [&] {
                shown = XWindowImage(window_, width, height);
                return shown == expected;
            },
            timeoutMs);
        if (!seen) {
            const std::string name = std::string("/tmp/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
            SaveXImage(shown, kWidth, kHeight, name + "-shown.png");
            SaveXImage(expected, kWidth, kHeight, name + "-expected.png");
        }
        return seen;
    }

    std::vector<std::string> ProgramFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(program_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path program_;
    pid_t child_ = -1;
    pid_t logo_ = -1;
    XWindowId window_ = 0;
    FontPicture picture_{MZ_APP_DATA_DIR "/font13.bmp"};
};

// The state the form is in after the steps a test took, for the expected screens.
FormState Form(const char* source, const char* target, int32_t row) {
    FormState form;
    ResetForm(form);
    StringAssignText(form.settings.source, source);
    StringAssignText(form.settings.target, target);
    form.selectedRow = row;
    return form;
}

TEST_F(FormTest, TheFirstScreenIsTheFormWithRowZeroSelected) {
    Start();
    EXPECT_TRUE(Shows(FormScreen(Form("", "", 0))));
    Press(KEY_ESC);
    EXPECT_EQ(Finish(), 0);
}

// The sample converted through the form gives the same bytes as --batch.
TEST_F(FormTest, ConvertingTheSampleGivesTheBatchsBytes) {
    Start();
    EnterRow("flag");
    EXPECT_TRUE(Shows(FormScreen(Form("flag", "", 0))));
    Down();
    EnterRow("out");
    Down();
    EnterRow("shrink");
    Down();
    EnterRow("250");
    Down();
    EnterRow("8");
    Down();
    FormState form = Form("flag", "out", kStartRow);
    StringAssignText(form.settings.shrink, "shrink");
    form.settings.scale = 0.25;
    form.settings.frames = 8;
    EXPECT_TRUE(Shows(FormScreen(form)));
    Press(KEY_ENTER);
    EXPECT_TRUE(Shows(MessageScreen(form, kProcessed.text, kProcessed.x, kProcessed.y)));
    EXPECT_TRUE(Shows(FormScreen(Form("", "", 0))));  // ready for the next job
    Press(KEY_ESC);
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadFile(Path("out.txt")), "exit\n");
    const CommandRun batch = RunCommand("cd '" + program_.string() + "' && ./mzaexport --batch flag reference --shrink shrink "
                                        "--scale 0.25 --frames 8");
    ASSERT_EQ(batch.status, 0) << batch.output;
    EXPECT_EQ(ReadFile(program_ / "out.mza"), ReadFile(program_ / "reference.mza"));
    EXPECT_EQ(ProgramFiles(), (std::vector<std::string>{"flag.mzw", "mzaexport", "out.mza", "reference.mza"}));
    const std::string log = ReadLog();
    EXPECT_EQ(log.substr(log.size() - 17), "tsm is shut down\n");
}

TEST_F(FormTest, RefusalsShowTheirMessagesAndKeepTheSettings) {
    std::ofstream(program_ / "taken.mza") << "precious";
    std::ofstream(program_ / "junk.mzw") << "not a model";
    Start();
    EnterRow("nothing");
    EXPECT_TRUE(Shows(RefusalScreen(Form("", "", 0), CommitOutcome::NoSuchFile)));
    EXPECT_TRUE(Shows(FormScreen(Form("", "", 0))));
    Down();
    EnterRow("taken");
    EXPECT_TRUE(Shows(RefusalScreen(Form("", "", 1), CommitOutcome::FileExists)));
    EXPECT_TRUE(Shows(FormScreen(Form("", "", 1))));  // a message stands for a second, keys wait
    Down(4);  // START without a source or a target
    Press(KEY_ENTER);
    const FormState empty = Form("", "", kStartRow);
    EXPECT_TRUE(Shows(MessageScreen(empty, kMissingParameters.text, kMissingParameters.x, kMissingParameters.y)));
    EXPECT_TRUE(Shows(FormScreen(empty)));
    Down();  // round to row 0
    EnterRow("junk");
    Down();
    EnterRow("fresh");
    Press(KEY_UP);
    Press(KEY_UP);  // up from row 0 to START
    Press(KEY_ENTER);
    const FormState junk = Form("junk", "fresh", kStartRow);
    EXPECT_TRUE(Shows(MessageScreen(junk, kCannotRead.text, kCannotRead.x, kCannotRead.y)));
    EXPECT_TRUE(Shows(FormScreen(Form("", "", 0))));  // the next job
    // A target that appears after it was typed is not written over.
    EnterRow("flag");
    Down();
    EnterRow("late");
    std::ofstream(program_ / "late.mza") << "someone else's";
    Press(KEY_UP);
    Press(KEY_UP);
    Press(KEY_ENTER);
    EXPECT_TRUE(Shows(RefusalScreen(Form("flag", "late", 1), CommitOutcome::FileExists)));
    Press(KEY_ESC);
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadFile(program_ / "taken.mza"), "precious");
    EXPECT_EQ(ReadFile(program_ / "late.mza"), "someone else's");
    EXPECT_EQ(ProgramFiles(),
              (std::vector<std::string>{"flag.mzw", "junk.mzw", "late.mza", "mzaexport", "taken.mza"}));
}

// A write that fails half-way (a file size limit here) ends the program with
// status 1 and leaves neither the target nor its temporary file.
TEST_F(FormTest, AWriteThatFailsDuringAnExportLeavesNothing) {
    Start(4096);
    EnterRow("flag");
    Down();
    EnterRow("out");
    Down(3);
    EnterRow("32");
    Down();
    Press(KEY_ENTER);
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(ProgramFiles(), (std::vector<std::string>{"flag.mzw", "mzaexport"}));
}

TEST_F(FormTest, TheCursorBlinksWhileTyping) {
    Start();
    Down(3);
    Press(KEY_ENTER);
    Type("5");
    FormState form = Form("", "", 3);
    StringAssignText(form.editText, "5");
    EXPECT_TRUE(Shows(EditScreen(form, true)));
    EXPECT_TRUE(Shows(EditScreen(form, false)));
    EXPECT_TRUE(Shows(EditScreen(form, true)));
    Press(KEY_BACKSPACE);
    Press(KEY_BACKSPACE);  // nothing left to delete
    StringAssignText(form.editText, "");
    EXPECT_TRUE(Shows(EditScreen(form, true)));
    Press(KEY_ESC);
    EXPECT_EQ(Finish(), 0);
}

// Escape, the close button and SIGTERM in the middle of an export: the
// program ends as usual and leaves neither the target nor a temporary file.
TEST_F(FormTest, EndingDuringAnExportLeavesNothingBehind) {
    const struct {
        const char* how;
        void (*end)(XWindowId window, pid_t child);
    } cases[] = {
        {"Escape", [](XWindowId, pid_t) { Press(KEY_ESC); }},
        {"close button", [](XWindowId window, pid_t) { CloseXWindow(window); }},
        {"SIGTERM", [](XWindowId, pid_t child) { ::kill(child, SIGTERM); }},
    };
    for (const auto& c : cases) {
        SetUp();
        Start();
        EnterRow("flag");
        Down();
        EnterRow("out");
        Down(3);
        EnterRow("3000");  // 3000 frames: almost a minute at 60 frames a second
        Down();
        Press(KEY_ENTER);
        // The export is under way once its temporary file stands beside the target.
        ASSERT_TRUE(WaitUntil([&] { return ProgramFiles().size() == 3; }, 10000)) << c.how;
        EXPECT_EQ(ProgramFiles()[0].rfind(".out.mza.part", 0), 0u) << c.how;
        usleep(300000);
        FocusXWindow(window_);
        c.end(window_, child_);
        EXPECT_EQ(Finish(), 0) << c.how;
        EXPECT_EQ(ProgramFiles(), (std::vector<std::string>{"flag.mzw", "mzaexport"})) << c.how;
        EXPECT_EQ(ReadFile(Path("out.txt")), "exit\n") << c.how;
        TearDown();
    }
}

// A press of Escape shorter than a frame still ends the form; a key held as
// the focus goes does not hold the form in its wait for the release.
TEST_F(FormTest, ShortPressesAndFocusLossNeverLockTheForm) {
    Start();
    EXPECT_TRUE(Shows(FormScreen(Form("", "", 0))));
    XKeyDown(KEY_DOWN + 8);  // the form moves to row 1 and waits for the release, showing nothing new
    usleep(300000);
    logo_ = StartChild([] { ::execlp("xlogo", "xlogo", static_cast<char*>(nullptr)); }, "/dev/null");
    FocusXWindow(WaitForXWindow("xlogo", 10000));
    usleep(300000);
    FocusXWindow(window_);
    EXPECT_TRUE(Shows(FormScreen(Form("", "", 1))));  // the wait ended with the focus
    XKeyUp(KEY_DOWN + 8);
    Press(KEY_DOWN);  // the form answers again
    EXPECT_TRUE(Shows(FormScreen(Form("", "", 2))));
    PressXKey(KEY_ESC + 8, 3);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(FormTest, WithoutADisplayItSaysSoOnceAndPointsToTheBatch) {
    const CommandRun run = RunCommand("env -u DISPLAY '" + (program_ / "mzaexport").string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "No window can be opened: no X display (DISPLAY is not set); mzaexport --batch SOURCE TARGET "
              "converts without one\n");
}

}  // namespace
