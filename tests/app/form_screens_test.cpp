// The form's screens and row checks as data, without a window.
#include "app/form_screens.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// Turns each text into "x,y text", so whole screens compare as string lists and failures print
// readably.
std::vector<std::string> Lines(const FormTexts& texts) {
    std::vector<std::string> lines;
    for (const FormText& text : texts) lines.push_back(std::to_string(text.x) + "," + std::to_string(text.y) + " " + text.text.text);
    return lines;
}

// The fixed labels that every screen here begins with; the screens add values, marks and messages
// after them.
const std::vector<std::string> kLabels = {
    "10,4 ###########################    MZA-Export  v1.1    ###########################",
    "10,6 " + std::string(78, '`'),
    "10,20 MZW-File:",
    "10,30 MZA-Target:",
    "10,40 Shrink Function:",
    "10,50 Scale Factor (1=>0.001):",
    "10,60 Frames:",
    "10,70                                     START!",
};

// Takes the first list by value, so appending leaves kLabels unchanged.
std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// The form runs in its own folder: the checks look at files there.
class FormTest : public TempDirTest {
protected:
    // flag.mzw exists for the source row's check and taken.mza for the target row's. The working
    // directory moves into the folder because the checks look up names there, and TearDown moves
    // back before the folder is removed.
    void SetUp() override {
        TempDirTest::SetUp();
        std::ofstream(Path("flag.mzw")) << "model";
        std::ofstream(Path("taken.mza")) << "precious";
        // getcwd returns its buffer on success, so equality means the old directory was saved.
        ASSERT_EQ(::getcwd(previous_, sizeof previous_), previous_);
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(previous_), 0);
        TempDirTest::TearDown();
    }
    char previous_[4096] = {};
};

TEST_F(FormTest, FirstScreenShowsTheLabelsTheEmptyValuesAndRowZerosMarks) {
    FormState form;
    ResetForm(form);
    // Row 0 is selected at first, with its marks at x 220 and 420. The unset source and target are
    // not shown, while the empty shrink text, scale 0 and frames 0 are.
    EXPECT_EQ(Lines(FormScreen(form)), With(kLabels, {"230,40 ", "230,50 0", "230,60 0", "220,20 [", "420,20 ]"}));
}

TEST_F(FormTest, RowsTakeOnlyWhatTheirChecksAllow) {
    FormState form;
    ResetForm(form);
    // Row 0 accepts "flag" because flag.mzw exists, refuses a missing name and ignores empty text.
    // Row 1 refuses an existing .mza. Row 2 takes only known function names, and row 5 takes no
    // text.
    const struct {
        int32_t row;
        const char* text;
        CommitOutcome outcome;
    } steps[] = {
        {0, "nothing", CommitOutcome::NoSuchFile}, {0, "", CommitOutcome::Ignored},
        {0, "flag", CommitOutcome::Accepted},      {1, "taken", CommitOutcome::FileExists},
        {1, "out", CommitOutcome::Accepted},       {2, "shrinkx", CommitOutcome::Ignored},
        {2, "shrinkv", CommitOutcome::Accepted},   {3, "1", CommitOutcome::Accepted},
        {4, "12", CommitOutcome::Accepted},        {5, "anything", CommitOutcome::Ignored},
    };
    for (const auto& step : steps) EXPECT_EQ(CommitRow(form, step.row, step.text), step.outcome) << step.text;
    // Selecting row 3 moves the marks to y 50.
    form.selectedRow = 3;
    // Typed names gain the upper-case extension. The typed scale 1 is stored as 0.001 and printed
    // as 1.e-003.
    EXPECT_EQ(Lines(FormScreen(form)), With(kLabels, {"230,20 flag.MZW", "230,30 out.MZA", "230,40 shrinkv",
                                                      "230,50 1.e-003", "230,60 12", "220,50 [", "420,50 ]"}));
    const struct {
        const char* typed;
        const char* shown;
    } scales[] = {{"500", "0.5"}, {"abc", "0"}, {"", "0"}, {"2000", "2"}};
    for (const auto& scale : scales) {
        CommitRow(form, 3, scale.typed);
        // Index 11 is the scale value: eight labels, then the source, target and shrink values.
        EXPECT_EQ(Lines(FormScreen(form))[11], std::string("230,50 ") + scale.shown) << scale.typed;
    }
    EXPECT_EQ(CommitRow(form, 1, ""), CommitOutcome::Accepted);  // an empty text clears the target
    EXPECT_EQ(form.settings.target.length, 0);
}

TEST_F(FormTest, TypingShowsTheTextWithABlinkingCursorInPlaceOfTheValue) {
    FormState form;
    ResetForm(form);
    CommitRow(form, 0, "flag");
    form.selectedRow = 4;
    // editText holds what is being typed into the selected row.
    StringAssignText(form.editText, "25");
    const std::vector<std::string> others = {"230,20 flag.MZW", "230,40 ", "230,50 0", "220,60 [", "420,60 ]"};
    // The edited row's value leaves its place and comes last, ending in "`" only when the second
    // argument is true. The unset target is not shown.
    EXPECT_EQ(Lines(EditScreen(form, true)), With(With(kLabels, others), {"230,60 25`"}));
    EXPECT_EQ(Lines(EditScreen(form, false)), With(With(kLabels, others), {"230,60 25"}));
}

TEST_F(FormTest, RefusalsAndMessagesHaveTheirPlaces) {
    FormState form;
    ResetForm(form);
    CommitRow(form, 0, "flag");
    CommitRow(form, 1, "out");
    // The source is not shown on a refusal screen; the target and rows 2 to 4 are.
    EXPECT_EQ(Lines(RefusalScreen(form, CommitOutcome::NoSuchFile)),
              With(kLabels, {"270,20 NO SUCH FILE!", "230,30 out.MZA", "230,40 ", "230,50 0", "230,60 0", "220,20 [",
                             "420,20 ]"}));
    EXPECT_EQ(Lines(RefusalScreen(form, CommitOutcome::FileExists)).front(), kLabels.front());
    // Index 8, right after the labels, is where the refusal text stands, next to the refused row.
    EXPECT_EQ(Lines(RefusalScreen(form, CommitOutcome::FileExists))[8], "275,30 FILE EXISTS!");
    // With every row set, the marks frame START! on the last row, as the message and progress
    // screens show them.
    const std::vector<std::string> whole = With(kLabels, {"230,20 flag.MZW", "230,30 out.MZA", "230,40 ", "230,50 0",
                                                          "230,60 0", "282,70 [", "352,70 ]"});
    // kMissingParameters bundles the text with its position, so the message lands at 175,100 below
    // the form.
    EXPECT_EQ(Lines(MessageScreen(form, kMissingParameters.text, kMissingParameters.x, kMissingParameters.y)),
              With(whole, {"175,100 Some Parameters still need to be set!!!"}));
    EXPECT_EQ(Lines(ProgressScreen(form, "Processing Frame 3/32")), With(whole, {"235,100 Processing Frame 3/32"}));
    EXPECT_EQ(Lines(MessageScreen(form, kProcessed.text, kProcessed.x, kProcessed.y)).back(),
              "215,100 File processed successfully!");
}

}  // namespace
