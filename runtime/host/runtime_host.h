// RuntimeHost: the one global record that every subsystem reaches. It holds
// the state the subsystems share (the program's settings, command line, last
// error, source position, time stamps and flags) and one pointer per
// subsystem. A subsystem makes its own state in its own start function; a
// null pointer means it never started, and the program end skips it.
#pragma once

#include <cstdint>

#include "runtime/host/program_timer.h"
#include "runtime/values/last_error.h"
#include "runtime/values/random_state.h"
#include "runtime/values/string_value.h"

// What the generated program states about itself before the host starts.
struct ProgramSettings {
    int32_t windowWidth = 0;   // client width in pixels; 0: desktop width
    int32_t windowHeight = 0;  // client height in pixels; 0: desktop height
    int32_t fullScreen = 0;
    int32_t exclusiveMouse = 0;
    int32_t framesPerSecond = 0;  // frame time = 1000 / value ms when above 0
    int32_t debugRun = 0;         // nonzero: the program end writes its report to the log
    int32_t multisampleSamples = 0;
    BasicString programName;  // the window caption
};

// The program's parameterless functions, found by name (for example "TSM_ON_QUIT").
// A table ends with an entry whose function is null.
struct FunctionTableEntry {
    void (*function)();
    const char* name;
};

// The volumes that collision tests checked, drawn while the 3D debug flag is
// set: world coordinates, a colour 0x00BBGGRR and a line width. A box is
// given by its centre, its three unit axes (x, y, z, three floats each) and
// its half sizes along them.
struct CollisionDebugHooks {
    void (*sphere)(const float centre[3], float radius, int32_t colour, float width) = nullptr;
    void (*box)(const float centre[3], const float axes[9], const float halfSizes[3], int32_t colour,
                float width) = nullptr;
    void (*segment)(const float from[3], const float to[3], int32_t colour, float width) = nullptr;
};

struct ImageBuffer;

// What the core asks of the window side, filled by the window side when it
// starts. The core calls a hook only when it is set: without a window the
// commands answer on their own.
struct WindowHooks {
    int32_t (*glExtension)(TextView name) = nullptr;  // 1 when the GL context offers the extension or entry
    void (*beforeChildProcess)() = nullptr;  // leaves full screen before another program starts
    void (*afterChildProcess)() = nullptr;   // makes the main window active with the focus again
    CollisionDebugHooks collisionDebug;
    // Scene textures of the model store: a GL texture of the image (0 when
    // none can be made), the deletion of such textures (names 0 skipped), and
    // the colour key that image loads apply.
    uint32_t (*uploadModelTexture)(const ImageBuffer& image) = nullptr;
    void (*deleteModelTextures)(const uint32_t* names, int32_t count) = nullptr;
    int32_t (*imageColourKey)() = nullptr;
};

struct DataTable;
struct FilesState;
struct InputDevices;
struct ModelStore;
struct NetworkState;
struct SceneState;
class OpenGLVirazuze;
struct SoundSystem;
struct Sprite2D;

struct RuntimeHost {
    ProgramSettings settings;
    BasicString commandLine;
    const FunctionTableEntry* functionTable = nullptr;

    LastError lastError{};
    int32_t sourceModule = 0;  // the current source position, kept by SetSourcePosition
    int32_t sourceLine = 0;

    // The values' own state: it needs neither a start nor an end.
    DataTable* currentDataTable = nullptr;
    RandomState random{};

    // Milliseconds of the program timer.
    double frameTimeNow = 0;
    double frameTimePrevious = 0;
    double timerOrigin = 0;
    TimerSource timer;
    FramePacing pacing;

    // The frame loop's flags.
    bool paused = false;            // set only by SetPaused
    bool pauseEnabled = true;       // losing the focus may pause the program
    bool escapeEndsProgram = true;
    bool activateRequest = false;   // bring the window to the front at the next frame
    bool messageHookLooked = false;  // "TSM_WIN32_MSG" is looked up once
    void (*messageHook)() = nullptr;

    BasicString windowCaption;
    WindowHooks windowHooks;
    int32_t exitCode = 0;      // the process's exit status at the program end; 0 unless a tool sets it
    bool announceExit = true;  // the program end writes "exit" on standard output
    bool quitCalled = false;   // the quit callback has run
    bool ending = false;       // the program end has begun

    // Subsystems, each made by its own start function.
    FilesState* files = nullptr;       // channels, data-pack resolvers, memory blocks
    ModelStore* models = nullptr;      // numbered 3D models, with or without a window
    SceneState* scene = nullptr;       // the 3D scene's transforms, camera and projection
    OpenGLVirazuze* renderer = nullptr;  // the window, its GL context and what draws into it
    InputDevices* input = nullptr;       // keyboard, mouse, joysticks, typed characters
    Sprite2D* sprite2D = nullptr;        // the 2D drawing state
    NetworkState* network = nullptr;     // the socket table and the network link
    SoundSystem* sound = nullptr;        // the audio device, the sound slots and the music
};

RuntimeHost& Host();

// Generated code keeps the current source module and line here; errors record the line.
void SetSourcePosition(int32_t module, int32_t line);
