// The converter's one job: walk the frames of a model and write it as MZA text,
// byte for byte.
#pragma once

#include <cstdint>

#include "runtime/values/basic_array.h"
#include "runtime/values/string_value.h"

struct ExportSettings {
    BasicString source;  // the model file to read, with its extension
    BasicString target;  // the MZA file to write, with its extension
    BasicString shrink;  // "shrink", "shrinkv", "shrinkn" or anything else
    double scale = 0;    // factor for positions and normals; 0 means 1
    double frames = 0;   // frames to export, a whole number; 0 means 1
};

// Called before each frame with "Processing Frame i/n", i counted from 1.
using ExportProgressHook = void (*)(TextView text, double frame, double frames);

enum class ExportResult {
    Done,        // the target was written and closed
    CannotRead,  // the source did not load as a model: nothing was written
};

// Loads settings.source into model 0 and writes settings.target through file
// channel 0. The shrink text becomes "No shrink function" when it names none
// of the three functions and the model has a face.
ExportResult RunExport(ExportSettings& settings, ExportProgressHook progress = nullptr);

// The point line of corner c of a 3 x 9 corner array: position and normal,
// scaled or cut to hundredths as shrink says.
BasicString FormatCornerLine(BasicArray<double>& corners, int32_t c, TextView shrink, double scale);
// The texture-coordinate line of corner c: u and the v with its sign inverted.
BasicString FormatCoordLine(BasicArray<double>& corners, int32_t c);
// S x V cut toward zero to hundredths, with the product taken in extended
// precision; a product that does not fit 32 bits gives S x V.
double CutValue(double scale, double value);
