/*
 * Numeric commands in degrees and with guarded edges: trigonometry converts through fixed factors,
 * inverse sines and cosines clamp inputs outside -1..1 to their end angles, remainders return 0
 * for a zero divisor, and the rectangle test reduces each axis to an inclusive pixel span and
 * checks that both axes overlap.
 */
#include "runtime/values/math_commands.h"

#include <algorithm>
#include <cmath>

#include "runtime/values/number_text.h"

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;  // pi / 180
constexpr double kRadiansToDegrees = 57.29577951308232;     // 180 / pi

// The pixels a rectangle covers along one axis, in 64 bits so that
// position + size cannot overflow.
struct Span {
    int64_t low, high;
};

// Size 3 at position 10 covers 10..12; size -3 covers 8..10; size 0 covers only 10.
Span Covered(int32_t position, int32_t size) {
    if (size > 0) return {position, int64_t{position} + size - 1};
    if (size < 0) return {int64_t{position} + size + 1, position};
    return {position, position};
}

bool Intersect(Span a, Span b) { return std::max(a.low, b.low) <= std::min(a.high, b.high); }

}  // namespace

double SinDeg(double degrees) { return std::sin(degrees * kDegreesToRadians); }
double CosDeg(double degrees) { return std::cos(degrees * kDegreesToRadians); }
double TanDeg(double degrees) { return std::tan(degrees * kDegreesToRadians); }

double ArcSinDeg(double x) {
    if (x >= 1) return 90;
    if (x <= -1) return -90;
    return std::asin(x) * kRadiansToDegrees;
}

double ArcCosDeg(double x) {
    if (x >= 1) return 0;
    if (x <= -1) return 180;
    return std::acos(x) * kRadiansToDegrees;
}

double ArcTan2Deg(double y, double x) { return std::atan2(y, x) * kRadiansToDegrees; }

double Power(double base, double exponent) { return std::pow(base, exponent); }

int32_t IntMod(int32_t a, int32_t b) {
    // Every remainder by -1 is 0; the division itself would trap for INT32_MIN.
    if (b == 0 || b == -1) return 0;
    return a % b;
}

double FloatMod(double x, double y) { return y == 0 ? 0 : std::fmod(x, y); }
double SquareRoot(double x) { return std::sqrt(x); }
double NaturalLog(double x) { return std::log(x); }

int32_t MinInt(int32_t a, int32_t b) { return b < a ? b : a; }
int32_t MaxInt(int32_t a, int32_t b) { return b > a ? b : a; }
double MinNumber(double a, double b) { return b < a ? b : a; }
double MaxNumber(double a, double b) { return b > a ? b : a; }

// Formats into a scratch buffer only to count the characters written.
int32_t NumberTextLength(double value) {
    char text[kNumberTextMax + 1];
    return FormatNumber(value, text);
}

int32_t IntTextLength(int32_t value) { return IntToText(value).length; }

int32_t BoxesOverlap(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                     int32_t h2) {
    // Both axes must overlap; overlap on one axis alone gives 0.
    return Intersect(Covered(x1, w1), Covered(x2, w2)) && Intersect(Covered(y1, h1), Covered(y2, h2)) ? 1 : 0;
}
