// The converter's form: a 640 x 120 window in which the user types the five
// parameters, presses START, watches the frames go by and reads the answer,
// one job after another until Escape.
#pragma once

#include "runtime/host/program_start.h"

// The program that runs the form (settings, main program, callbacks).
ProgramDefinition ConverterProgram();
