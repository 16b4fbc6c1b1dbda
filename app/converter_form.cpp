/*
 * Runs the interactive converter: ConverterProgram gives the host the window settings, the main
 * loop and the quit callback. ConverterMain repeats one cycle forever: it resets the shared gForm,
 * lets FormStep poll the keys to move the selection or type into a row, and passes the typed text
 * to CommitRow. Once START is taken with a source and a target set, it runs the export job with
 * its progress drawn on the form, then shows the result. Input is read by polling key states with
 * short sleeps, and each key waits for its release. The program ends only through EndProgram, on
 * Escape or at the host's end, and the quit callback then removes any temporary file.
 */
#include "app/converter_form.h"

#include "app/export_job.h"
#include "app/form_screens.h"
#include "runtime/gfx2d/backgrounds.h"
#include "runtime/gfx2d/bitmap_fonts.h"
#include "runtime/host/frame_loop.h"
#include "runtime/host/program_end.h"
#include "runtime/host/program_timer.h"
#include "runtime/host/renderer.h"
#include "runtime/host/runtime_host.h"
#include "runtime/input/keyboard.h"
#include "runtime/values/last_error.h"

namespace {

// Key numbers the form reads.
constexpr int32_t kKeyEnter = 28, kKeyUp = 200, kKeyDown = 208, kKeyEscape = 1, kKeyBackspace = 14;

// The keys that type, in the order they are tested, with their characters.
struct TypingKeys {
    // An inclusive range of key numbers; a key's character is found at its offset from first.
    int32_t first, last;
    const char* characters;
};
// For example, key 16 gives 'q' and key 11 gives '0'.
constexpr TypingKeys kTypingKeys[] = {{2, 11, "1234567890"}, {16, 25, "qwertyuiop"}, {30, 38, "asdfghjkl"},
                                      {44, 50, "zxcvbnm"}};

constexpr double kRefusalMs = 1000;
constexpr double kResultMs = 1500;
// The cursor switches between shown and hidden every 25 redraws of the edit screen.
constexpr int32_t kBlinkFrames = 25;

// A global because the progress hook receives no context, and it must still redraw the form.
FormState gForm;

void Draw(const FormTexts& texts) {
    for (const FormText& text : texts) PrintText(text.text, text.x, text.y, 0);
}

void Show(const FormTexts& texts) {
    Draw(texts);
    PresentFrame();
}

void ShowFor(const FormTexts& texts, double milliseconds) {
    Show(texts);
    SleepMs(milliseconds);
}

// Escape ends the program here and now (through the program end), whichever
// loop saw it first.
void Quit() { EndProgram(); }

// Without this, one key press held over several polls would move the selection or type a character
// several times.
void WaitForRelease(int32_t key) {
    while (KeyDown(key) != 0) SleepMs(0.1);
}

// Moves the selection until Enter; then types into the row, or takes START.
void FormStep() {
    FormState& form = gForm;
    // Each edit starts from empty text; the row's current value is not loaded for editing.
    StringAssignText(form.editText, "");
    for (;;) {
        if (KeyDown(kKeyEnter) != 0) break;
        if (KeyDown(kKeyUp) != 0) {
            // The selection wraps: Up from row 0 moves to START, and Down from START moves to row
            // 0.
            form.selectedRow = form.selectedRow == 0 ? kStartRow : form.selectedRow - 1;
            WaitForRelease(kKeyUp);
        } else if (KeyDown(kKeyDown) != 0) {
            form.selectedRow = form.selectedRow == kStartRow ? 0 : form.selectedRow + 1;
            WaitForRelease(kKeyDown);
        } else if (KeyDown(kKeyEscape) != 0) {
            Quit();
        }
        // The form is redrawn on every poll, whether or not a key was pressed.
        Show(FormScreen(form));
    }
    // Waiting here keeps the same Enter press from also ending the edit loop below.
    WaitForRelease(kKeyEnter);

    if (form.selectedRow == kStartRow) {
        // Clearing editing ends ConverterMain's loop. It still commits the START row after this
        // return, and CommitRow's default case ignores that.
        if (form.settings.source.length != 0 && form.settings.target.length != 0) {
            form.editing = false;
        } else {
            ShowFor(MessageScreen(form, kMissingParameters.text, kMissingParameters.x, kMissingParameters.y), kRefusalMs);
        }
        return;
    }
    for (int32_t counter = 0;; ++counter) {
        if (KeyDown(kKeyEnter) != 0) break;
        if (KeyDown(kKeyBackspace) != 0) {
            // Backspace on empty text leaves it empty.
            StringTruncate(form.editText, form.editText.length > 0 ? form.editText.length - 1 : 0);
            WaitForRelease(kKeyBackspace);
        } else {
            bool typed = false;
            for (const TypingKeys& keys : kTypingKeys) {
                // The !typed condition stops every group's loop once one key is taken, so each
                // pass types at most one character.
                for (int32_t key = keys.first; key <= keys.last && !typed; ++key) {
                    if (KeyDown(key) == 0) continue;
                    StringAppendChar(form.editText, keys.characters[key - keys.first]);
                    WaitForRelease(key);
                    typed = true;
                }
            }
            // Escape is checked only when no character key was taken in this pass.
            if (!typed && KeyDown(kKeyEscape) != 0) Quit();
        }
        // Subtracting 1000, which is 40 whole blink periods of 25, keeps the counter small without
        // changing the cursor's phase.
        if (counter > 1000) counter -= 1000;
        // Counts 0 to 24 show the cursor and 25 to 49 hide it.
        Show(EditScreen(form, (counter / kBlinkFrames) % 2 == 0));
    }
    WaitForRelease(kKeyEnter);
}

// Frame numbers are ignored; the form is redrawn with the progress text in place.
void ShowProgress(TextView text, double, double) { Show(ProgressScreen(gForm, text)); }

// The job with the names as files: ".mzw" and ".mza" added.
ExportJobResult RunJob() {
    ExportSettings job;
    // The form keeps names without extensions, and they are added here in lower case.
    job.source = StringConcat(gForm.settings.source, ".mzw");
    job.target = StringConcat(gForm.settings.target, ".mza");
    job.shrink = gForm.settings.shrink;
    job.scale = gForm.settings.scale;
    job.frames = gForm.settings.frames;
    return RunExportJob(job, ShowProgress);
}

void ShowResult(ExportJobResult result) {
    switch (result) {
        case ExportJobResult::Done: ShowFor(MessageScreen(gForm, kProcessed.text, kProcessed.x, kProcessed.y), kResultMs); break;
        case ExportJobResult::CannotRead:
            ShowFor(MessageScreen(gForm, kCannotRead.text, kCannotRead.x, kCannotRead.y), kResultMs);
            break;
        case ExportJobResult::CannotWrite:
        case ExportJobResult::NotMoved:
            ShowFor(MessageScreen(gForm, kCannotWrite.text, kCannotWrite.x, kCannotWrite.y), kResultMs);
            break;
        // A missing source or an existing target reuses the refusal screens shown while typing,
        // including which row is marked.
        case ExportJobResult::NoSource: ShowFor(RefusalScreen(gForm, CommitOutcome::NoSuchFile), kRefusalMs); break;
        case ExportJobResult::TargetExists: ShowFor(RefusalScreen(gForm, CommitOutcome::FileExists), kRefusalMs); break;
    }
}

void ConverterMain() {
    const OpenGLVirazuze* renderer = Renderer();
    // Without a window the program ends at once with status 1, and the exit announcement is
    // suppressed.
    if (renderer == nullptr || renderer->window.window == nullptr) {
        // The program start has said why, and that --batch needs no window:
        // that one line is all.
        Host().exitCode = 1;
        Host().announceExit = false;
        return;
    }
    FontLoad("font13.bmp", 0);
    FontSelect(0);
    SetFrameRate(60);
    for (;;) {
        // Each job starts from a new form, so no value carries over from the previous job.
        ResetForm(gForm);
        while (gForm.editing) {
            FormStep();
            const CommitOutcome outcome = CommitRow(gForm, gForm.selectedRow, gForm.editText);
            // Accepted and Ignored show nothing; the loop simply returns to selection.
            if (outcome == CommitOutcome::NoSuchFile || outcome == CommitOutcome::FileExists) {
                ShowFor(RefusalScreen(gForm, outcome), kRefusalMs);
            }
        }
        ShowResult(RunJob());
        SetClearColour(0);
    }
}

// A 640 x 120 window, not full screen, at 60 frames per second.
void ApplySettings(ProgramSettings& settings) {
    settings.windowWidth = 640;
    settings.windowHeight = 120;
    settings.fullScreen = 0;
    settings.framesPerSecond = 60;
    settings.programName = "MZAexport";
}

// The program end during an export (Escape, the close button, a signal, a
// failed write) leaves neither the target nor its temporary file; a write
// that failed ends with status 1.
void QuitDuringExport() {
    // Status 1 is set only when a job was running and an error code is set; Escape during an
    // export removes the temporary file but leaves the status unchanged.
    if (AbandonExportJob() && LastErrorCode() != 0) Host().exitCode = 1;
}

const FunctionTableEntry kConverterFunctions[] = {{QuitDuringExport, "TSM_ON_QUIT"}, {nullptr, nullptr}};

}  // namespace

// The windowless note is shown when no window can be opened, to point the user to the batch
// command.
ProgramDefinition ConverterProgram() {
    ProgramDefinition program;
    program.applySettings = ApplySettings;
    program.mainProgram = ConverterMain;
    program.functions = kConverterFunctions;
    program.windowlessNote = "mzaexport --batch SOURCE TARGET converts without one";
    return program;
}
