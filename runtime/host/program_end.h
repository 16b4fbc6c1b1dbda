// The orderly end of the program. Every run-time error that a program cannot
// survive sets the last error and calls EndProgram.
#pragma once

#include "runtime/values/string_value.h"

// The release steps of the program end, in the order in which they run. The
// order is fixed here, in one place (it is not the reverse of the start
// order); each subsystem fills its own steps when it starts, and a step never
// filled is skipped.
enum class EndStep : int {
    MovieWindow,       // an open movie window is closed
    WorkingDirectory,  // the executable's folder becomes the current directory again
    Channels,          // the eight file channels are closed
    Settings,          // the settings document is written back
    Network,           // peers are told, the network thread stops, sockets close
    Input,             // input devices and the input object
    Sound,             // sound slots, then the sound system
    Renderer,          // GL objects while the context is current, then the context
    Sprite2D,          // the 2D drawing object
    Resolvers,         // the data-pack resolvers' last block and temporary file
    MainWindow,        // the main window itself
    Count
};

using EndStepFunction = void (*)();

// Fills a step; a later call for the same step replaces it.
void SetEndStep(EndStep step, EndStepFunction release);

// Ends the process after the quit callback and the release steps, with the
// host's exit code (0 unless a tool set another). Returns only when the end
// has already begun (an error raised during the clean-up falls through to its
// caller).
void EndProgram();
// The quit callback (once), then every filled release step, once, in order.
void ShutdownRuntime();

// Calls the program's parameterless function of that name; 1 when one was called.
int CallByName(TextView name);
