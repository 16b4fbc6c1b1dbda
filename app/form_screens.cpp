/*
 * Builds the lists of FormText that the form draws, and stores typed text into FormState. Every
 * screen starts with the labels, adds the values of rows 0 to 4 from the settings, marks a row
 * with brackets and may add a message. CommitRow checks one row's text and either stores it or
 * reports why not. The screen builders only return lists; the caller draws them.
 */
#include "app/form_screens.h"

#include <string>

#include "runtime/files/path_commands.h"
#include "runtime/values/number_text.h"

namespace {

constexpr int32_t kLabelX = 10;
constexpr int32_t kValueX = 230;
// Entry 0 is the title, entries 1 to 5 label the parameter rows, and entry 6 is START.
constexpr const char* kLabels[7] = {
    "###########################    MZA-Export  v1.1    ###########################",
    "MZW-File:",
    "MZA-Target:",
    "Shrink Function:",
    "Scale Factor (1=>0.001):",
    "Frames:",
    "                                    START!",
};
constexpr int32_t kUnderlineLength = 78;

// Row 0 sits at y 20 and row 4 at y 60; AddLabels places label i at 10 * i + 10, the same y as row
// i - 1.
int32_t RowY(int32_t row) { return 10 * row + 20; }

// StringConcat with an empty text turns the view into a BasicString that the entry holds.
void Add(FormTexts& texts, TextView text, int32_t x, int32_t y) { texts.push_back(FormText{StringConcat(text, ""), x, y}); }

void AddLabels(FormTexts& texts) {
    Add(texts, kLabels[0], kLabelX, 4);
    // A line of 78 backquote characters, two pixels below the title.
    Add(texts, std::string(kUnderlineLength, '`').c_str(), kLabelX, 6);  // under the title
    for (int32_t i = 1; i < 7; ++i) Add(texts, kLabels[i], kLabelX, 10 * i + 10);
}

// The value of a parameter row as the form shows it; false when nothing is shown.
bool RowValue(const FormState& form, int32_t row, BasicString& value) {
    const ExportSettings& settings = form.settings;
    switch (row) {
        case 0:
            if (settings.source.length == 0) return false;
            // Names are shown with upper-case extensions, while RunJob adds lower-case ones to the
            // file names.
            value = StringConcat(settings.source, ".MZW");
            return true;
        case 1:
            if (settings.target.length == 0) return false;
            value = StringConcat(settings.target, ".MZA");
            return true;
        // Shrink is always shown, even when it is empty.
        case 2: value = settings.shrink; return true;
        case 3: value = NumberToText(settings.scale); return true;
        case 4: value = NumberToText(settings.frames); return true;
        default: return false;
    }
}

// The values of rows from..4, except the skipped row.
void AddValues(const FormState& form, FormTexts& texts, int32_t from, int32_t skipped) {
    // Only rows 0 to 4 carry values; a skipped row of -1 skips none.
    for (int32_t row = from; row < kStartRow; ++row) {
        BasicString value;
        if (row != skipped && RowValue(form, row, value)) Add(texts, value, kValueX, RowY(row));
    }
}

void AddMarks(int32_t row, FormTexts& texts) {
    if (row == kStartRow) {
        // START gets fixed brackets at y 70; parameter rows get brackets at x 220 and 420, around
        // the value column at 230.
        Add(texts, "[", 282, 70);
        Add(texts, "]", 352, 70);
    } else {
        Add(texts, "[", 220, RowY(row));
        Add(texts, "]", 420, RowY(row));
    }
}

FormTexts WholeForm(const FormState& form) {
    FormTexts texts;
    AddLabels(texts);
    AddValues(form, texts, 0, -1);
    return texts;
}

bool IsShrinkName(TextView text) {
    // The empty text counts as a name, so committing nothing clears the shrink setting.
    for (const char* name : {"shrink", "shrinkv", "shrinkn", ""}) {
        if (CompareTexts(Compare::Equal, text, name) != 0) return true;
    }
    return false;
}

}  // namespace

void ResetForm(FormState& form) {
    form = FormState{};
}

CommitOutcome CommitRow(FormState& form, int32_t row, TextView text) {
    ExportSettings& settings = form.settings;
    switch (row) {
        case 0:
            // The source is stored only when the file with ".mzw" exists; empty text is ignored
            // and keeps the old value.
            if (IsFile(StringConcat(text, ".mzw")) != 0) {
                settings.source = StringConcat(text, "");
                return CommitOutcome::Accepted;
            }
            return text.length == 0 ? CommitOutcome::Ignored : CommitOutcome::NoSuchFile;
        case 1:
            // Any text is accepted unless a file named text plus ".mza" exists; empty text clears
            // the target.
            if (IsFile(StringConcat(text, ".mza")) != 0) return CommitOutcome::FileExists;
            settings.target = StringConcat(text, "");
            return CommitOutcome::Accepted;
        case 2:
            if (!IsShrinkName(text)) return CommitOutcome::Ignored;
            settings.shrink = StringConcat(text, "");
            return CommitOutcome::Accepted;
        // The typed whole number is divided by kScaleDivisor; the row's label gives the scale.
        case 3: settings.scale = TextToInt(text) / kScaleDivisor; return CommitOutcome::Accepted;
        case 4: settings.frames = TextToInt(text); return CommitOutcome::Accepted;
        default: return CommitOutcome::Ignored;
    }
}

FormTexts FormScreen(const FormState& form) {
    FormTexts texts = WholeForm(form);
    AddMarks(form.selectedRow, texts);
    return texts;
}

// The typed text replaces the selected row's value, with a backquote appended as the cursor when
// it is shown.
FormTexts EditScreen(const FormState& form, bool cursorShown) {
    FormTexts texts;
    AddLabels(texts);
    AddValues(form, texts, 0, form.selectedRow);
    AddMarks(form.selectedRow, texts);
    BasicString typed = StringConcat(form.editText, "");
    if (cursorShown) StringAppendChar(typed, '`');
    Add(texts, typed, kValueX, RowY(form.selectedRow));
    return texts;
}

FormTexts RefusalScreen(const FormState& form, CommitOutcome refusal) {
    // The source value is not shown here; the target (if any) and rows 2 to 4 are.
    FormTexts texts;
    AddLabels(texts);
    const FormMessage& message = refusal == CommitOutcome::NoSuchFile ? kNoSuchFile : kFileExists;
    Add(texts, message.text, message.x, message.y);
    AddValues(form, texts, 1, -1);
    // Marks row 0 for a missing source and row 1 for an existing target.
    AddMarks(refusal == CommitOutcome::NoSuchFile ? 0 : 1, texts);
    return texts;
}

FormTexts MessageScreen(const FormState& form, TextView message, int32_t x, int32_t y) {
    FormTexts texts = WholeForm(form);
    // Messages always go with the START row marked.
    AddMarks(kStartRow, texts);
    Add(texts, message, x, y);
    return texts;
}

FormTexts ProgressScreen(const FormState& form, TextView progress) {
    return MessageScreen(form, progress, kProgressX, kProgressY);
}
