/*
 * Starts the host and runs the program. RunProgram stores the joined command line and the function
 * table, lets the program fill its settings, then calls InitialiseHost, which reads those
 * settings. InitialiseHost then brings up the timer, renderer and window, and afterwards the
 * network, 2D and 3D drawing, input, working directory, data pack, start font and sound. If the
 * window cannot be made it stops straight after saying so. CommandLine later takes the stored line
 * apart again to drop the program's name.
 */
#include "runtime/host/program_start.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/files/data_pack.h"
#include "runtime/files/files_state.h"
#include "runtime/gfx2d/bitmap_fonts.h"
#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/render_targets.h"
#include "runtime/gfx3d/renderer3d.h"
#include "runtime/host/debug_log.h"
#include "runtime/host/frame_loop.h"
#include "runtime/host/main_window.h"
#include "runtime/host/program_end.h"
#include "runtime/host/program_timer.h"
#include "runtime/input/input_devices.h"
#include "runtime/input/mouse.h"
#include "runtime/net/network_state.h"
#include "runtime/platform/os_clock.h"
#include "runtime/platform/os_files.h"
#include "runtime/platform/os_services.h"
#include "runtime/sound/sound_system.h"
#include "runtime/values/random_state.h"

namespace {

// Registered as the WorkingDirectory end step, so the program ends in the executable's folder
// whatever it changed to.
void ReturnToExecutableDirectory() { PlatformSetCurrentDirectory(PlatformExecutableFolder().c_str()); }

// The command line as one text, arguments separated by blanks; an argument
// with a blank in it (or an empty one) in double quotes.
BasicString JoinCommandLine(int argc, char** argv) {
    BasicString line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) StringAppendChar(line, ' ');
        // Example: arguments prog, a b and an empty one join to prog "a b" "".
        const bool quote = argv[i][0] == 0 || std::strpbrk(argv[i], " \t") != nullptr;
        if (quote) StringAppendChar(line, '"');
        StringAppend(line, argv[i]);
        if (quote) StringAppendChar(line, '"');
    }
    return line;
}

// All three stamps get the same time, so FrameDuration gives 1 until the next frame and TimerValue
// counts from this moment.
void SetTimeStamps(double now) {
    RuntimeHost& host = Host();
    host.frameTimeNow = now;
    host.frameTimePrevious = now;
    host.timerOrigin = now;
}

// A seed from a nanosecond clock and the process id: two programs started in
// the same millisecond still draw different numbers.
int32_t StartSeed() {
    const auto ns = static_cast<uint64_t>(PlatformMonotonicNanoseconds());
    // The clock is folded onto itself before multiplying, then mixed with the process id.
    const uint64_t mixed = (ns ^ (ns >> 32)) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(PlatformProcessId());
    // The upper half is folded into the lower half, so both halves of the 64-bit value affect the
    // 32-bit seed.
    return static_cast<int32_t>(static_cast<uint32_t>(mixed ^ (mixed >> 32)));
}

}  // namespace

void InitialiseHost(bool show, TextView caption, const DeclaredFunction* declared, const char* windowlessNote) {
    RuntimeHost& host = Host();
    const ProgramSettings& settings = host.settings;
    ResetDebugLog();
    DebugLog("timer\n");
    InitialiseTimer();
    DebugLog("rbow\n");
    OpenGLVirazuze& renderer = StartRenderer();
    DebugLog("rbow init\n");
    // The depth argument 0 means the desktop's colour depth.
    if (!CreateMainWindow(renderer, settings.windowWidth, settings.windowHeight, 0, settings.framesPerSecond,
                          settings.multisampleSamples)) {
        // The main program still runs, without a window; the end skips what
        // was never made.
        std::fprintf(stderr, "No window can be opened: %s%s%s\n", renderer.failure.c_str(),
                     windowlessNote != nullptr ? "; " : "", windowlessNote != nullptr ? windowlessNote : "");
        // Everything below is skipped, including the seed, network, input, current directory, data
        // pack, start font and sound.
        return;
    }
    SetMainWindowCaption(caption);
    DebugLog("Cptn\n");
    RandomSeed(StartSeed());
    DebugLog("Network\n");
    StartNetwork();
    Start2D();
    Start3D();
    DebugLog("Input\n");
    InputDevices& input = StartInput();
    DebugLog("Window mode\n");
    // The display mode is chosen after network, drawing and input have started, and before the
    // input devices are created.
    if (settings.fullScreen != 0) {
        SetFullScreenMode(renderer);
    } else {
        SetWindowedMode(renderer);
    }
    DebugLog("Create DXin\n");
    CreateInputDevices(input, settings.exclusiveMouse != 0);
    DebugLog("reptr\n");

    DebugLog("getexe\n");
    const std::string directory = PlatformExecutableFolder();
    DebugLog("cd\n");
    PlatformSetCurrentDirectory(directory.c_str());
    // Registered only after the folder change, so a run without a window never gets this end step.
    SetEndStep(EndStep::WorkingDirectory, ReturnToExecutableDirectory);
    const BasicString where = StringConcat(StringConcat("exepath=curdir= ", directory.c_str()), "\n");
    DebugLog(where.text);

    // The executable is the default data pack.
    const std::string executable = PlatformExecutablePath();
    // The executable path is passed as both arguments.
    SetDataPack(executable.c_str(), executable.c_str());
    SetTimeStamps(ProgramTime());

    EndRenderTarget();
    PresentFrameAndPace(&renderer, nullptr);
    Reset2DState();
    LoadStartFont();
    // Stamped again after the first frame and the font load, so their time counts neither as a
    // frame nor toward the timer command.
    SetTimeStamps(ProgramTime());
    // A hidden program is hidden only after its first frame has been presented.
    if (!show) HideWindowMode(renderer);
    // With an exclusive mouse the cursor is hidden; otherwise it is shown.
    SetCursorVisible(settings.exclusiveMouse != 0 ? 0 : 1);
    BindDeclaredFunctions(declared);
    StartSound();
    DebugLog("Init Finalized\n");
}

BasicString CommandLine() {
    const BasicString& line = Host().commandLine;
    int32_t at = 0;
    // Example: a line "my prog" -x stops on the closing quote; the two increments after it leave
    // "-x". A quote that is never closed leaves at past the end, so an empty text is returned.
    if (line.length > 0 && line.text[0] == '"') {
        for (at = 1; at < line.length && line.text[at] != '"'; ++at) {
        }
        ++at;
    } else {
        while (at < line.length && line.text[at] != ' ') ++at;
    }
    if (at < line.length) ++at;  // the blank after the name
    return at < line.length ? BasicString(line.text + at) : BasicString();
}

void RunProgram(int argc, char** argv, const ProgramDefinition& program) {
    RuntimeHost& host = Host();
    host.commandLine = JoinCommandLine(argc, argv);
    host.functionTable = program.functions;
    if (program.applySettings != nullptr) program.applySettings(host.settings);
    InitialiseHost(program.show, host.settings.programName, program.declared, program.windowlessNote);
    // The error record is cleared after start-up, so the main program begins without any error
    // left over from initialisation.
    host.lastError = LastError{0, 0};
    host.sourceLine = 0;
    if (program.mainProgram != nullptr) program.mainProgram();
    EndProgram();
    PlatformExitProcess(host.exitCode);  // reached only when the end was already under way
}
