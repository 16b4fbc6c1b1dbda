// mzaview: plays a model's animation, lit and blended between frames, with the
// camera framing the model. Two models are shown side by side, the usual use
// being an MZW source and the MZA file converted from it.
//
//   mzaview MODEL [MODEL2] [options] [--frames N [--shot FILE.png]]
//     --frame A,B,T[,range]        draw this blend of frames A and B instead of playing
//     --camera X,Y,Z,TX,TY,TZ      camera position and target (default: framing the models)
//     --fov DEGREES                field of view (default 45)
//     --size WxH                   window size (default 800x600)
//     --light DX,DY,DZ[,COLOUR]    a white (or COLOUR 0xBBGGRR) light shining along the direction;
//                                  --light off draws unlit
//     --fog START,END[,COLOUR]     linear fog; --fog exp,DENSITY[,COLOUR] exponential
//     --speed FPS                  animation frames per second (default 10)
//     --clear COLOUR               background colour (default 0x302020)
//
// Keys: Left/Right turn the camera, Up/Down tilt it, PageUp/PageDown zoom,
// Space pauses, N and P step a frame while paused, F and S play faster and
// slower, R resets the view, Escape ends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "examples/example_options.h"
#include "runtime/gfx2d/backgrounds.h"
#include "runtime/gfx2d/bitmap_fonts.h"
#include "runtime/gfx3d/lights_fog.h"
#include "runtime/gfx3d/model_draw.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/gfx3d/scene_commands.h"
#include "runtime/gfx3d/scene_state.h"
#include "runtime/host/program_timer.h"
#include "runtime/input/keyboard.h"

namespace {

constexpr int32_t kKeyP = 25, kKeyS = 31, kKeyF = 33, kKeyR = 19, kKeyN = 49, kKeySpace = 57;
constexpr int32_t kKeyUp = 200, kKeyPageUp = 201, kKeyLeft = 203, kKeyRight = 205, kKeyDown = 208,
                  kKeyPageDown = 209;

struct Options {
    ExampleOptions example;
    std::vector<std::string> models;
    bool fixedFrame = false;
    double frameA = 0, frameB = 0, frameT = 0;
    bool frameRange = false;
    bool fixedCamera = false;
    float camera[6] = {};
    double fov = 45;
    int width = 800, height = 600;
    bool lit = true;
    float light[3] = {-0.4f, -0.6f, -1.0f};
    long lightColour = 0xFFFFFF;
    bool fog = false, fogExponential = false;
    float fogA = 0, fogB = 0;
    long fogColour = 0x302020;
    double speed = 10;
    long clear = 0x302020;
};

Options gOptions;

struct Shown {
    int32_t slot = 0;
    int32_t frames = 0;
    float centre[3] = {0, 0, 0};
    float radius = 1;
    float offsetX = 0;  // where the model stands, left or right of the middle
};

bool ReadFloats(const char* text, float* out, int least, int most) {
    int count = 0;
    const char* p = text;
    while (count < most) {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        if (end == p || !std::isfinite(value)) return false;
        out[count++] = static_cast<float>(value);
        if (*end == 0) return count >= least;
        if (*end != ',') return false;
        p = end + 1;
    }
    return false;
}

bool ReadColour(const char* text, long& colour) {
    char* end = nullptr;
    colour = std::strtol(text, &end, 0);
    return *end == 0 && colour >= 0 && colour <= 0xFFFFFF;
}

// A last field after the numbers: an optional colour.
bool ReadNumbersAndColour(const char* text, float* out, int count, long& colour) {
    std::string copy = text;
    int commas = static_cast<int>(std::count(copy.begin(), copy.end(), ','));
    if (commas == count) {
        const size_t last = copy.rfind(',');
        if (!ReadColour(copy.c_str() + last + 1, colour)) return false;
        copy.resize(last);
    }
    return ReadFloats(copy.c_str(), out, count, count);
}

bool ReadArgument(int argc, char** argv, int& i) {
    const char* argument = argv[i];
    const bool hasValue = i + 1 < argc;
    Options& o = gOptions;
    if (std::strcmp(argument, "--frame") == 0 && hasValue) {
        float values[4] = {0, 0, 0, 0};
        const std::string text = argv[++i];
        const bool range = text.size() > 6 && text.compare(text.size() - 6, 6, ",range") == 0;
        if (!ReadFloats(text.substr(0, range ? text.size() - 6 : text.size()).c_str(), values, 3, 3)) return false;
        o.fixedFrame = true;
        o.frameA = values[0], o.frameB = values[1], o.frameT = values[2], o.frameRange = range;
        return true;
    }
    if (std::strcmp(argument, "--camera") == 0 && hasValue) {
        o.fixedCamera = true;
        return ReadFloats(argv[++i], o.camera, 6, 6);
    }
    if (std::strcmp(argument, "--fov") == 0 && hasValue) {
        float fov = 0;
        if (!ReadFloats(argv[++i], &fov, 1, 1) || fov == 0 || std::fabs(fov) >= 180) return false;
        o.fov = fov;
        return true;
    }
    if (std::strcmp(argument, "--size") == 0 && hasValue) {
        return std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) == 2 && o.width > 0 && o.height > 0 &&
               o.width <= 8192 && o.height <= 8192;
    }
    if (std::strcmp(argument, "--light") == 0 && hasValue) {
        if (std::strcmp(argv[++i], "off") == 0) {
            o.lit = false;
            return true;
        }
        return ReadNumbersAndColour(argv[i], o.light, 3, o.lightColour);
    }
    if (std::strcmp(argument, "--fog") == 0 && hasValue) {
        o.fog = true;
        const char* text = argv[++i];
        if (std::strncmp(text, "exp,", 4) == 0) {
            o.fogExponential = true;
            return ReadNumbersAndColour(text + 4, &o.fogA, 1, o.fogColour);
        }
        float values[2];
        if (!ReadNumbersAndColour(text, values, 2, o.fogColour)) return false;
        o.fogA = values[0], o.fogB = values[1];
        return true;
    }
    if (std::strcmp(argument, "--speed") == 0 && hasValue) {
        float speed = 0;
        if (!ReadFloats(argv[++i], &speed, 1, 1) || speed < 0) return false;
        o.speed = speed;
        return true;
    }
    if (std::strcmp(argument, "--clear") == 0 && hasValue) return ReadColour(argv[++i], o.clear);
    if (argument[0] == '-' || o.models.size() == 2) return false;
    // The run-time works in its own folder: the name is made whole first.
    o.models.push_back(std::filesystem::absolute(argument).string());
    return true;
}

void ApplySettings(ProgramSettings& settings) {
    settings.windowWidth = gOptions.width;
    settings.windowHeight = gOptions.height;
    settings.framesPerSecond = 60;
    settings.programName = "mzaview";
}

bool LoadShown(const std::string& file, int32_t slot, Shown& shown) {
    ModelLoad(file.c_str(), slot);
    const ModelSlot& model = Models().slots[slot];
    if (!model.loaded || model.meshes.count == 0 || model.meshes[0].frames.count == 0) {
        std::fprintf(stderr, "mzaview: %s is not a model it can read\n", file.c_str());
        return false;
    }
    const MeshFrame& first = model.meshes[0].frames[0];
    shown.slot = slot;
    shown.frames = model.meshes[0].frames.count;
    shown.centre[0] = first.centreX, shown.centre[1] = first.centreY, shown.centre[2] = first.centreZ;
    shown.radius = std::isfinite(first.radius) && first.radius > 0 ? first.radius : 1;
    return true;
}

// The camera orbits the middle of the shown models at a distance that fits them.
struct Orbit {
    double yaw = 0, pitch = 0.2, distance = 1;
};

void PlaceCamera(const Orbit& orbit) {
    const Options& o = gOptions;
    if (o.fixedCamera && orbit.yaw == 0 && orbit.pitch == Orbit{}.pitch) {
        SetCamera(o.camera[0], o.camera[1], o.camera[2], o.camera[3], o.camera[4], o.camera[5]);
        return;
    }
    const double x = orbit.distance * std::cos(orbit.pitch) * std::sin(orbit.yaw);
    const double y = orbit.distance * std::sin(orbit.pitch);
    const double z = orbit.distance * std::cos(orbit.pitch) * std::cos(orbit.yaw);
    SetCamera(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0, 0, 0);
}

bool Pressed(int32_t key, bool& wasDown) {
    const bool down = KeyDown(key) != 0;
    const bool pressed = down && !wasDown;
    wasDown = down;
    return pressed;
}

void MainProgram() {
    Options& o = gOptions;
    std::vector<Shown> shown(o.models.size());
    for (size_t i = 0; i < o.models.size(); ++i) {
        if (!LoadShown(o.models[i], static_cast<int32_t>(i + 1), shown[i])) {
            Host().exitCode = 1;
            return;
        }
    }
    // Side by side: each model stands with its centre a radius and a bit
    // from the middle.
    float reach = 0;
    for (const Shown& s : shown) reach = std::max(reach, s.radius);
    if (shown.size() == 2) {
        shown[0].offsetX = -reach * 1.1f;
        shown[1].offsetX = reach * 1.1f;
    }
    const double halfWidth = shown.size() == 2 ? reach * 2.2 : reach;
    const double aspect = static_cast<double>(o.width) / o.height;
    const double halfAngle = std::fabs(o.fov) * M_PI / 360.0;
    const double fit = std::max(reach / std::sin(halfAngle), halfWidth / (aspect * std::tan(halfAngle)));
    Orbit start;
    start.distance = fit * 1.15;
    Orbit orbit = start;

    SetClearColour(static_cast<int32_t>(o.clear));
    double position = 0;  // animation frames played
    bool paused = false;
    bool keys[6] = {};
    double last = ProgramTime();
    for (long frame = 0; MoreFrames(o.example, frame); ++frame) {
        const double now = ProgramTime();
        const double step = std::min(now - last, 100.0) / 1000.0;
        last = now;
        if (KeyDown(kKeyLeft)) orbit.yaw -= 1.5 * step;
        if (KeyDown(kKeyRight)) orbit.yaw += 1.5 * step;
        if (KeyDown(kKeyUp)) orbit.pitch = std::min(orbit.pitch + 1.5 * step, 1.5);
        if (KeyDown(kKeyDown)) orbit.pitch = std::max(orbit.pitch - 1.5 * step, -1.5);
        if (KeyDown(kKeyPageUp)) orbit.distance = std::max(orbit.distance * (1 - step), reach * 0.1);
        if (KeyDown(kKeyPageDown)) orbit.distance *= 1 + step;
        if (Pressed(kKeySpace, keys[0])) paused = !paused;
        if (Pressed(kKeyN, keys[1]) && paused) position = std::floor(position) + 1;
        if (Pressed(kKeyP, keys[2]) && paused) position = std::max(std::ceil(position) - 1, 0.0);
        if (Pressed(kKeyF, keys[3])) o.speed *= 1.5;
        if (Pressed(kKeyS, keys[4])) o.speed /= 1.5;
        if (Pressed(kKeyR, keys[5])) orbit = start, position = 0;
        if (!paused && !o.fixedFrame) position += o.speed * step;

        // Near and far planes around the models from where the camera stands.
        double eye = orbit.distance;
        if (o.fixedCamera && orbit.yaw == start.yaw && orbit.pitch == start.pitch) {
            eye = std::sqrt(double{o.camera[0]} * o.camera[0] + double{o.camera[1]} * o.camera[1] +
                            double{o.camera[2]} * o.camera[2]);
        }
        const double farPlane = eye + halfWidth * 4;
        BeginScene3D(std::max(farPlane * 0.001, 0.0001), farPlane, o.fov);
        PlaceCamera(orbit);
        if (o.lit) SetLight(0, static_cast<int32_t>(o.lightColour), 0, 0, 0, o.light[0], o.light[1], o.light[2], 180);
        if (o.fog) SetFog(static_cast<int32_t>(o.fogColour), o.fogExponential ? 1 : 0, o.fogA, o.fogB);
        for (const Shown& s : shown) {
            SetPosition(s.offsetX - s.centre[0], -s.centre[1], -s.centre[2]);
            if (o.fixedFrame) {
                DrawModelBlend(s.slot, static_cast<int32_t>(o.frameA), static_cast<int32_t>(o.frameB), o.frameT,
                               o.frameRange ? 1 : 0);
            } else {
                // Frame A to frame A + 1 (the last back to the first) by the fraction played.
                const double at = std::fmod(position, s.frames);
                const auto a = static_cast<int32_t>(at);
                DrawModelBlend(s.slot, a, (a + 1) % s.frames, at - a, 0);
            }
        }
        if (!o.example.shot.empty() && frame == o.example.frames - 1) {
            EndExampleFrame(o.example, frame);  // the shot shows the models alone
            continue;
        }
        char status[96];
        std::snprintf(status, sizeof status, "frame %.2f  %.1f fps%s", o.fixedFrame ? o.frameA : position,
                      o.speed, paused ? "  paused" : "");
        PrintText(status, 8, 8, 0);
        EndExampleFrame(o.example, frame);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!ReadExampleOptions(argc, argv, gOptions.example,
                            "MODEL [MODEL2] [--frame A,B,T[,range]] [--camera X,Y,Z,TX,TY,TZ] [--fov DEGREES] "
                            "[--size WxH] [--light DX,DY,DZ[,COLOUR]|off] [--fog START,END[,COLOUR]|exp,DENSITY[,COLOUR]] "
                            "[--speed FPS] [--clear COLOUR] ",
                            ReadArgument) ||
        gOptions.models.empty()) {
        if (gOptions.models.empty()) std::fprintf(stderr, "usage: %s MODEL [MODEL2] [options]: see its source\n", argv[0]);
        return 2;
    }
    RunExample(argc, argv, ApplySettings, MainProgram);
}
