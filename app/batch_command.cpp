/*
 * Parses the script command line into BatchOptions and runs one export job from it, with no
 * window. ParseBatchOptions must run first: it checks every option and the two names and appends
 * the file extensions. RunBatchExport installs the quit callback before the job starts, so a
 * run-time error during the export removes the temporary file and sets status 1. It then copies
 * the options into ExportSettings and maps each ExportJobResult to a message and an exit status.
 * Progress goes to stderr, as a redrawn bar on a terminal and otherwise as one line per frame.
 */
#include "app/batch_command.h"

#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

#include "app/export_job.h"
#include "runtime/host/program_end.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/os_files.h"
#include "runtime/platform/os_services.h"
#include "runtime/values/last_error.h"
#include "runtime/values/number_text.h"
#include "runtime/values/text_commands.h"

namespace {

// Upper bound for --frames, compared with the parsed value, so "1000000" passes and "1000001" is
// refused.
constexpr double kMostFrames = 1000000;

std::string WithExtension(const std::string& name, const char* extension) {
    const TextView text(name.data(), static_cast<int32_t>(name.size()));
    // The test ignores case, so "MODEL.MZW" is kept as it is while "model" becomes "model.mzw".
    return EndsWithIgnoringCase(text, extension) ? name : name + extension;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number: optional sign, digits, optional point and digits,
// optional exponent; nothing else.
bool IsDecimalNumber(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    }
    // Digits before and after the point count together, so ".5" and "5." pass, but "", "+" and "."
    // fail.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) ++exponentDigits;
        // An exponent mark needs at least one digit after its optional sign: "1e5" passes, "1e"
        // and "1e+" fail.
        if (exponentDigits == 0) return false;
    }
    // Any trailing character fails the whole text, e.g. "1.5x" or "2 ".
    return i == text.size();
}

bool IsWholeNumber(const std::string& text) {
    // Only a leading '+' is skipped, so "-3" fails here and --frames can never be negative; the
    // empty text and "+" alone fail at the next line.
    size_t i = text.size() > 0 && text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return false;
    }
    return true;
}

// A run-time error during the export (a write that fails, say) ends the
// program: the job's temporary file goes and the exit status is 1.
void QuitDuringBatch() {
    // With no job running there is no temporary file, and the exit status is left as it is.
    if (!AbandonExportJob()) return;
    const BasicString error = LastErrorText();
    std::fprintf(stderr, "\nmzaexport: the export failed (%s); nothing was written.\n", error.text);
    Host().exitCode = kExitFailure;
}

// The pair of nulls ends the table.
const FunctionTableEntry kBatchFunctions[] = {{QuitDuringBatch, "TSM_ON_QUIT"}, {nullptr, nullptr}};

void ShowProgress(TextView text, double frame, double frames) {
    if (PlatformIsTerminal(2)) {
        constexpr int kWidth = 30;
        // The hook receives frames counted from 1, so the last call fills the bar: for frame 5 of
        // 10, 30 * 5 / 10 gives 15 '#' and 15 '.'.
        const int filled = static_cast<int>(kWidth * frame / frames);
        char bar[kWidth + 1];
        for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
        bar[kWidth] = 0;
        std::fprintf(stderr, "\r%s [%s]", text.text, bar);
        // The '\r' redraws the same line on every call; the newline is written once, after the
        // last frame.
        if (frame >= frames) std::fputc('\n', stderr);
    } else {
        // Without a terminal, a carriage return would only pile up in a log, so each frame gets
        // its own line.
        std::fprintf(stderr, "%s\n", text.text);
    }
    // Flushed on every call so that each update appears while the export is still running.
    std::fflush(stderr);
}

}  // namespace

bool ParseBatchOptions(int count, const char* const* args, BatchOptions& options, std::string& error) {
    std::vector<std::string> names;
    bool haveShrink = false, haveScale = false, haveFrames = false;
    for (int i = 0; i < count; ++i) {
        std::string arg = args[i];
        std::string value;
        bool* seen = nullptr;
        std::string option;
        // Only "--name" forms are options; "--" alone and single-dash texts are collected as
        // names.
        if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            const size_t equals = arg.find('=');
            // With no '=' the find gives npos and the substring is the whole argument.
            option = arg.substr(0, equals);
            if (option == "--shrink") {
                seen = &haveShrink;
            } else if (option == "--scale") {
                seen = &haveScale;
            } else if (option == "--frames") {
                seen = &haveFrames;
            } else {
                error = "unknown option " + option;
                return false;
            }
            // Each option may be given only once; the flag it points to is set before its value is
            // read.
            if (*seen) {
                error = option + " is given twice";
                return false;
            }
            *seen = true;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < count) {
                // The next argument is taken as the value even when it starts with "--": "--scale
                // --frames" gives scale the text "--frames", which then fails the number check.
                value = args[++i];
            } else {
                error = option + " needs a value";
                return false;
            }
        } else {
            names.push_back(arg);
            continue;
        }
        if (option == "--shrink") {
            // The option can only be omitted or set to one of these three; left empty, the export
            // writes "No shrink function" into the head when the model has faces.
            if (value != "shrink" && value != "shrinkv" && value != "shrinkn") {
                error = "--shrink takes shrink, shrinkv or shrinkn, not '" + value + "'";
                return false;
            }
            options.shrink = value;
        } else if (option == "--scale") {
            const double scale = TextToNumber(value.c_str());
            // Both checks apply: the text must have decimal form, and the number it gives must be
            // finite. A scale of 0 passes and the export treats it as 1.
            if (!IsDecimalNumber(value) || !std::isfinite(scale)) {
                error = "--scale takes a decimal number, not '" + value + "'";
                return false;
            }
            options.scale = scale;
        } else {
            const double frames = TextToNumber(value.c_str());
            // A frame count of 0 passes the range check and is exported as one frame.
            if (!IsWholeNumber(value) || frames > kMostFrames) {
                error = "--frames takes a whole number from 0 to 1000000, not '" + value + "'";
                return false;
            }
            options.frames = frames;
        }
    }
    // There must be exactly two non-option arguments, and both must be non-empty.
    if (names.size() != 2 || names[0].empty() || names[1].empty()) {
        error = "--batch needs a SOURCE and a TARGET";
        return false;
    }
    options.source = WithExtension(names[0], ".mzw");
    options.target = WithExtension(names[1], ".mza");
    return true;
}

int RunBatchExport(const BatchOptions& options) {
    // The callback must be in place before the job starts, or a failed write during the export
    // would leave the temporary file behind.
    Host().functionTable = kBatchFunctions;
    ExportSettings settings;
    StringAssignText(settings.source, options.source.c_str());
    StringAssignText(settings.target, options.target.c_str());
    StringAssignText(settings.shrink, options.shrink.c_str());
    settings.scale = options.scale;
    settings.frames = options.frames;
    // Done is the only result that returns success; every other case prints its message and falls
    // through to kExitFailure.
    switch (RunExportJob(settings, ShowProgress)) {
        case ExportJobResult::Done:
            std::fputs("File processed successfully!\n", stdout);
            return kExitSuccess;
        case ExportJobResult::NoSource: std::fputs("NO SUCH FILE!\n", stderr); break;
        case ExportJobResult::TargetExists: std::fputs("FILE EXISTS!\n", stderr); break;
        case ExportJobResult::CannotRead: std::fputs("CANNOT READ FILE!\n", stderr); break;
        case ExportJobResult::CannotWrite:
            std::fprintf(stderr, "mzaexport: no file can be written beside %s.\n", options.target.c_str());
            break;
        case ExportJobResult::NotMoved: std::fputs("mzaexport: the output could not be moved into place.\n", stderr); break;
    }
    return kExitFailure;
}
