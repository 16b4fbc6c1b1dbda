// The converter's form as data: its state, the rows' checks, and every
// screen as a list of texts with their positions in the 640 x 120 window.
// The form's runner draws these lists; tests read them without a window.
#pragma once

#include <cstdint>
#include <vector>

#include "app/export_pipeline.h"
#include "runtime/values/string_value.h"

inline constexpr int32_t kStartRow = 5;  // rows 0 to 4 are parameters, 5 is START
inline constexpr double kScaleDivisor = 1000;  // the scale is typed in thousandths

struct FormState {
    ExportSettings settings;  // source and target without their extensions
    int32_t selectedRow = 0;
    BasicString editText;
    bool editing = true;  // false once START was accepted
};

struct FormText {
    BasicString text;
    int32_t x = 0, y = 0;
};
using FormTexts = std::vector<FormText>;

// A new job: every setting cleared, row 0 selected, editing.
void ResetForm(FormState& form);

enum class CommitOutcome {
    Accepted,    // the setting took the text
    Ignored,     // the text changed nothing
    NoSuchFile,  // row 0: no text + ".mzw" exists
    FileExists,  // row 1: text + ".mza" exists
};
// Applies a typed text to its row: the source only when text + ".mzw" is a
// file, the target only when text + ".mza" is not, the shrink only when it
// names a function (or is empty), the scale as thousandths, the frames.
CommitOutcome CommitRow(FormState& form, int32_t row, TextView text);

// The screens. Every text is drawn at its position, fixed-width.
FormTexts FormScreen(const FormState& form);  // labels, values, the marks of the selected row
// Typing into the selected row: its value is the typed text, with the
// cursor (a backquote) when cursorShown.
FormTexts EditScreen(const FormState& form, bool cursorShown);
// A row's text refused: "NO SUCH FILE!" (row 0) or "FILE EXISTS!" (row 1).
FormTexts RefusalScreen(const FormState& form, CommitOutcome refusal);
// The form with the START marks and a message under it.
FormTexts MessageScreen(const FormState& form, TextView message, int32_t x, int32_t y);
FormTexts ProgressScreen(const FormState& form, TextView progress);

// The form's messages and their places.
struct FormMessage {
    const char* text;
    int32_t x, y;
};
inline constexpr FormMessage kMissingParameters = {"Some Parameters still need to be set!!!", 175, 100};
inline constexpr FormMessage kProcessed = {"File processed successfully!", 215, 100};
inline constexpr FormMessage kCannotRead = {"CANNOT READ FILE!", 259, 100};
inline constexpr FormMessage kCannotWrite = {"CANNOT WRITE FILE!", 255, 100};
inline constexpr FormMessage kNoSuchFile = {"NO SUCH FILE!", 270, 20};
inline constexpr FormMessage kFileExists = {"FILE EXISTS!", 275, 30};
inline constexpr int32_t kProgressX = 235, kProgressY = 100;
