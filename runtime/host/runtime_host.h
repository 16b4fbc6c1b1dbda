// RuntimeHost: the one global record that every subsystem reaches. It holds the
// program's settings and the state of each subsystem, from start-up to the
// program end.
#pragma once

#include <cstdint>

#include "runtime/files/data_pack.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/memory_file.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/host/program_timer.h"
#include "runtime/values/data_table.h"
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

class OpenGLVirazuze;

struct RuntimeHost {
    ProgramSettings settings;
    BasicString commandLine;
    const FunctionTableEntry* functionTable = nullptr;

    LastError lastError{};
    int32_t sourceModule = 0;  // the current source position, kept by SetSourcePosition
    int32_t sourceLine = 0;

    ChannelTable channels;
    DataPackResolver generalResolver;
    DataPackResolver mediaResolver;
    MemoryBlockRegistry memoryBlocks;
    ModelStore models;  // reached by every command, with or without a window

    DataTable* currentDataTable = nullptr;
    RandomState random{};

    // Milliseconds of the program timer.
    double frameTimeNow = 0;
    double frameTimePrevious = 0;
    double timerOrigin = 0;
    TimerSource timer;
    FramePacing pacing;

    OpenGLVirazuze* renderer = nullptr;  // made with the window; none without one

    BasicString windowCaption;
    bool quitCalled = false;  // the quit callback has run
    bool ending = false;      // the program end has begun
};

RuntimeHost& Host();

// Generated code keeps the current source module and line here; errors record the line.
void SetSourcePosition(int32_t module, int32_t line);
